'use strict';
// A scratch project that uses the package as its users do: node_modules
// holding tavbmp (this folder) and the test-only packages, the TypeScript
// examples of examples/node and tests/types, a tsconfig with --strict, and
// tsc's output beside them, ready to run.

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { CHECKOUT } = require('./c_programs.js');

const PACKAGE = path.join(CHECKOUT, 'node');
const EXAMPLES = path.join(CHECKOUT, 'examples', 'node');
const TYPES = path.join(PACKAGE, 'tests', 'types');

const TSCONFIG = {
  compilerOptions: {
    strict: true,
    module: 'nodenext',
    moduleResolution: 'nodenext',
    target: 'es2022',
    types: ['node'],
    outDir: 'out',
    // The declarations are checked as well as the programs that use them.
    skipLibCheck: false,
  },
  include: ['examples/*.mts', 'types/*.mts', 'types/*.cts'],
};

// Builds the project; returns its folder and tsc's output (compile errors
// make tsc exit non-zero, which throws with its output).
function typescriptProject() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavbmp-node-ts-'));
  const modules = path.join(folder, 'node_modules');
  fs.mkdirSync(path.join(modules, '@types'), { recursive: true });
  fs.symlinkSync(PACKAGE, path.join(modules, 'tavbmp'));
  fs.symlinkSync(path.join(PACKAGE, 'node_modules', 'sharp'), path.join(modules, 'sharp'));
  fs.symlinkSync(path.join(PACKAGE, 'node_modules', '@types', 'node'), path.join(modules, '@types', 'node'));
  fs.cpSync(EXAMPLES, path.join(folder, 'examples'), { recursive: true });
  fs.cpSync(TYPES, path.join(folder, 'types'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'package.json'), JSON.stringify({ private: true }));
  fs.writeFileSync(path.join(folder, 'tsconfig.json'), JSON.stringify(TSCONFIG, null, 2));
  const tsc = path.join(PACKAGE, 'node_modules', 'typescript', 'bin', 'tsc');
  execFileSync(process.execPath, [tsc, '-p', folder], { encoding: 'utf8' });
  return folder;
}

module.exports = { typescriptProject };
