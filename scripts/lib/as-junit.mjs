// Runs one command as one test case and writes its outcome as JUnit XML.
// usage: node as-junit.mjs <junit file> <case name> -- <command...>
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

const [file, name, dashes, ...command] = process.argv.slice(2);
if (dashes !== '--' || command.length === 0) {
  console.error('usage: node as-junit.mjs <junit file> <case name> -- <command...>');
  process.exit(2);
}
const run = spawnSync(command[0], command.slice(1), { stdio: 'inherit' });
const ok = run.status === 0;
const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
writeFileSync(file, `<?xml version="1.0" encoding="utf-8"?>\n<testsuites><testsuite name="${esc(name)}">` +
  `<testcase name="${esc(name)}">${ok ? '' : `<failure message="exit code ${run.status}"/>`}</testcase>` +
  `</testsuite></testsuites>\n`);
process.exit(ok ? 0 : 1);
