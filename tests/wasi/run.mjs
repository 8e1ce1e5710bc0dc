// Runs a WASI (preview 1) module under node, as a program: its arguments are the module's,
// it gets node's environment and standard streams, and node exits with the module's status.
//   node --no-warnings run.mjs times-table.wasm [argument...]
// (--no-warnings keeps node's notice that WASI is experimental off standard error.)
import { readFile } from 'node:fs/promises';
import { argv, env, exit } from 'node:process';
import { WASI } from 'node:wasi';

const [module, ...rest] = argv.slice(2);
if (module === undefined) {
    console.error('usage: node --no-warnings run.mjs MODULE.wasm [argument...]');
    exit(2);
}
const wasi = new WASI({ version: 'preview1', args: [module, ...rest], env, returnOnExit: true });
const compiled = await WebAssembly.compile(await readFile(module));
const instance = await WebAssembly.instantiate(compiled, { wasi_snapshot_preview1: wasi.wasiImport });
exit(wasi.start(instance));
