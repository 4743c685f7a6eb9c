// Prints "<passed> <failed> <skipped>" for the JUnit XML files given (a missing file counts as
// one failure: the suite did not get as far as reporting).
import { existsSync, readFileSync } from 'node:fs';

let passed = 0, failed = 0, skipped = 0;
for (const file of process.argv.slice(2)) {
  if (!existsSync(file)) { failed += 1; continue; }
  const xml = readFileSync(file, 'utf8');
  const cases = xml.split(/<testcase\b/).slice(1);
  for (const body of cases) {
    const own = body.split(/<testcase\b|<\/testsuite>/)[0];
    const selfClosing = /^[^>]*\/>/.test(own);
    const inner = selfClosing ? '' : own;
    if (/<(failure|error)\b/.test(inner) || /^[^>]*\bfailure=/.test(own)) failed += 1;
    else if (/<skipped\b/.test(inner) || /status="(notrun|disabled)"/.test(own.split('>')[0])) skipped += 1;
    else passed += 1;
  }
}
console.log(`${passed} ${failed} ${skipped}`);
