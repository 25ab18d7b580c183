// The C host of c_host.c, built against the project's library, run once per
// round with the calls it times.

import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { buildCProgram, cLibrary } = require('../tests/support/c_programs.js');

export function cHost() {
  const { library, missing } = cLibrary();
  if (missing !== undefined) {
    throw new Error(missing);
  }
  const program = buildCProgram(fileURLToPath(new URL('c_host.c', import.meta.url)), library);
  // Milliseconds of each call; with `out`, the last call's bytes are written there.
  return (work, file, layoutCode, reps, out) => {
    const args = [work, file, String(layoutCode), String(reps)];
    if (out !== undefined) {
      args.push(out);
    }
    return execFileSync(program, args, { encoding: 'utf8' }).trim().split('\n').map((ns) => Number(ns) / 1e6);
  };
}
