'use strict';
// Both module systems give the same functions, by name and as the default
// export; the package's version is the library's, as include/tavbmp.h states it.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const tavbmp = require('..');
const { CHECKOUT } = require('./support/c_programs.js');

test('import and require give the same functions, named and as the default export', async () => {
  const byName = await import('tavbmp');
  const byPath = await import(path.join(__dirname, '..', 'index.mjs'));
  assert.equal(byName.default, tavbmp);
  assert.equal(byPath.default, tavbmp);
  assert.equal(tavbmp.default, tavbmp);
  const names = Object.keys(tavbmp).filter((name) => name !== 'default').sort();
  assert.deepEqual(names, [
    'DEFAULT_MAX_PIXELS', 'LAYOUTS', 'decode', 'decodeSync', 'describe', 'describeSync', 'encode', 'encodeSync',
    'header', 'headerSync', 'read', 'readSync', 'version', 'write', 'writeSync',
  ]);
  for (const name of names) {
    assert.equal(byName[name], tavbmp[name], name);
  }
  assert.equal(require('tavbmp'), tavbmp);
});

test('the package\'s version is the one include/tavbmp.h states, and the addon\'s', (t) => {
  const header = path.join(CHECKOUT, 'include', 'tavbmp.h');
  if (!fs.existsSync(header)) {
    t.skip('not in a checkout');
    return;
  }
  const text = fs.readFileSync(header, 'utf8');
  const part = (name) => new RegExp(`^#define TAVBMP_VERSION_${name} +([0-9]+)$`, 'm').exec(text)[1];
  const version = `${part('MAJOR')}.${part('MINOR')}.${part('PATCH')}`;
  assert.equal(require('../package.json').version, version, 'package.json (npm version --no-git-tag-version)');
  assert.equal(require('../package-lock.json').version, version, 'package-lock.json');
  assert.equal(tavbmp.version, version, 'the library compiled into the addon');
});
