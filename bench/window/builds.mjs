// The command line of a window benchmark that can compare builds: its `--name value` options, its
// other arguments in order, and the builds to run, each by name: this one and, with
// --against <executable>, another (its own page is compiled into it).
import path from 'node:path';

import { buildDir } from '../../tests/e2e/lib/paths.mjs';

export function benchArguments(args = process.argv.slice(2)) {
  const option = (name, fallback = null) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
  const positional = args.filter((a, i) => !a.startsWith('--') && !args[i - 1]?.startsWith('--'));
  const against = option('--against');
  return { option, positional, against, programs: { this: path.join(buildDir, 'tarnwick'), ...(against ? { against } : {}) } };
}
