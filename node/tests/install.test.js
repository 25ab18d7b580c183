'use strict';
// The package as a user gets it: npm pack, then npm install of the tarball
// into a fresh project, where it builds from the C sources it carries with
// nothing but the npm registry to fetch from (Node's headers come from the
// registry's node-api-headers: a download from anywhere else would fail
// here), and then decodes a file from both module systems.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const tavbmp = require('..');
const { gradient } = require('./support/images.js');

const PACKAGE = path.join(__dirname, '..');
const npm = process.platform === 'win32' ? 'npm.cmd' : 'npm';

let folder;
test.before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavbmp-node-install-'));
});
test.after(() => fs.rmSync(folder, { recursive: true, force: true }));

test('npm pack, then npm install of the tarball into a fresh project, builds the addon and decodes', () => {
  const version = require('../package.json').version;
  const packed = JSON.parse(execFileSync(npm, ['pack', '--json', '--pack-destination', folder], {
    cwd: PACKAGE,
    encoding: 'utf8',
  }))[0];
  assert.equal(packed.filename, `tavbmp-${version}.tgz`);
  const files = packed.files.map((file) => file.path);
  for (const needed of ['LICENSE', 'CHANGELOG.md', 'CMakeLists.txt', 'index.js', 'index.mjs', 'index.d.ts', 'addon/module.cpp',
    'native/include/tavbmp.h', 'native/cmake/tavbmp_sources.cmake', 'native/src/read/read_bmp_image.cpp']) {
    assert.ok(files.includes(needed), `the tarball holds ${needed}`);
  }
  assert.deepEqual(files.filter((file) => /^(tests|build|node_modules|scripts)\//.test(file)), []);
  assert.equal(fs.existsSync(path.join(PACKAGE, 'native')), false, 'postpack removes the copied sources');

  const project = path.join(folder, 'project');
  fs.mkdirSync(project);
  fs.writeFileSync(path.join(project, 'package.json'), JSON.stringify({
    name: 'uses-tavbmp',
    private: true,
    // Recent npm asks for the install scripts of dependencies to be allowed.
    allowScripts: { tavbmp: true, [`file:${path.join(folder, packed.filename)}`]: true },
  }));
  execFileSync(npm, ['install', '--no-audit', '--no-fund', '--prefer-offline', path.join(folder, packed.filename)], {
    cwd: project,
    encoding: 'utf8',
    stdio: 'pipe',
    // Any download of Node's headers goes nowhere.
    env: { ...process.env, NVM_NODEJS_ORG_MIRROR: 'http://127.0.0.1:9/dist' },
  });

  const { data, info } = gradient(13, 9, 'rgba');
  const file = path.join(project, 'picture.bmp');
  tavbmp.writeSync(file, data, info);
  const use = (args) => execFileSync(process.execPath, args, { cwd: project, encoding: 'utf8' }).trim();
  const common = use(['-e', `const t = require('tavbmp'); const { data, info } = t.readSync('picture.bmp', { layout: 'rgba' });
    console.log(require.resolve('tavbmp'), t.version, info.width, info.height, data.toString('hex'))`]);
  const [where, installedVersion, width, height, hex] = common.split(' ');
  assert.ok(where.startsWith(path.join(project, 'node_modules', 'tavbmp')), where);
  assert.deepEqual([installedVersion, width, height], [version, '13', '9']);
  assert.equal(hex, data.toString('hex'));
  const esm = use(['--input-type=module', '-e', `import tavbmp, { decodeSync } from 'tavbmp';
    import { readFileSync } from 'node:fs';
    console.log(decodeSync(readFileSync('picture.bmp'), { layout: 'rgba' }).data.equals(tavbmp.readSync('picture.bmp', { layout: 'rgba' }).data))`]);
  assert.equal(esm, 'true');
});
