// One peer's try at each file it is sent, in a thread of its own, so that a
// peer that hangs on a file can be ended: replies { opened, width, height,
// rgb } or { error }.
import { parentPort, workerData } from 'node:worker_threads';
import { readFileSync } from 'node:fs';
import { loadPeers } from './peers.mjs';

const peer = (await loadPeers())[workerData.peer];
parentPort.on('message', (file) => {
  try {
    const image = peer.decode(readFileSync(file));
    const rgb = peer.rgb(image);
    parentPort.postMessage({ opened: true, width: image.width, height: image.height, rgb });
  } catch (error) {
    parentPort.postMessage({ opened: false, error: String(error?.message ?? error).slice(0, 80) });
  }
});
parentPort.postMessage('ready');
