// Runs a WASI (preview 1) module under node, as a program: its arguments are the module's,
// it gets node's environment and standard streams, and node exits with the module's status
// (2 when the module cannot be loaded, 134 when it traps, as for a program that aborts).
//   node tests/wasi/run.mjs times-table.wasm [argument...]
//
// It must leave descriptors 0, 1 and 2 exactly as it was given them, so it never touches
// node's stream objects: not process.stdout, process.stderr or process.stdin, not console,
// and nothing imported from node:process, whose namespace holds them. Creating one of those
// streams makes node put a pipe's descriptor in non-blocking mode, a flag that lives on the
// open file description: the module's writes, and those of every other process writing to
// the same pipe, would then fail with EAGAIN as soon as the reader is slower than they are.
// What the runner says itself goes straight to descriptor 2, with fs.writeSync.
import { readFileSync, writeSync } from 'node:fs';

function say(line) {
    try {
        writeSync(2, `run.mjs: ${line}\n`);
    } catch {
        // Standard error cannot be written: the exit status still tells.
    }
}

// node prints its warnings through process.stderr: print them here instead, all but the
// notice that node's WASI is experimental, which is node's and not the module's.
process.removeAllListeners('warning');
process.on('warning', (warning) => {
    if (warning.name !== 'ExperimentalWarning' || !/WASI/.test(warning.message)) {
        say(`${warning.name}: ${warning.message}`);
    }
});

const [module, ...rest] = process.argv.slice(2);
if (module === undefined) {
    say('usage: node run.mjs MODULE.wasm [argument...]');
    process.exit(2);
}
let instance;
let wasi;
try {
    // Imported only now, so that node's notice about WASI meets the listener above.
    const { WASI } = await import('node:wasi');
    wasi = new WASI({ version: 'preview1', args: [module, ...rest], env: process.env, returnOnExit: true });
    const compiled = await WebAssembly.compile(readFileSync(module));
    instance = await WebAssembly.instantiate(compiled, { wasi_snapshot_preview1: wasi.wasiImport });
} catch (error) {
    say(`cannot load ${module}: ${error.message}`);
    process.exit(2);
}
try {
    process.exit(wasi.start(instance));
} catch (error) {
    say(`${module} trapped: ${error.message}`);
    process.exit(134);
}
