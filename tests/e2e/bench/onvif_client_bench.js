// The independent side of tools/bench-onvif: the npm "onvif" client finds the
// ONVIF devices on the named interfaces (one WS-Discovery probe on each, all
// at once) and then reads each device's network details with at most
// WORKERS devices at a time, as the library does. Prints key=value lines:
// devices found, when the last answer came, how many details were read and
// how long that took (ms). Run inside the tool namespace.
// usage: node onvif_client_bench.js CLIENT_DIR PROBE_MS WORKERS IFACE...
'use strict';
const path = require('path');
const [clientDir, probeMsText, workersText, ...ifaces] = process.argv.slice(2);
const onvif = require(path.join(clientDir, 'node_modules', 'onvif'));
const probeMs = Number(probeMsText);
const workers = Number(workersText);
const exchangeMs = 10000;

function probe(iface, found) {
  return new Promise(resolve => {
    onvif.Discovery.probe({device: iface, timeout: probeMs, resolve: false}, (err, matches) => {
      for (const m of matches || []) {
        const match = m.probeMatches.probeMatch;
        const key = match.endpointReference.address;
        if (!found.has(key)) found.set(key, new URL(match.XAddrs.split(' ')[0]));
      }
      resolve();
    });
  });
}

function call(cam, method, ...args) {
  return new Promise((resolve, reject) =>
    cam[method](...args, (err, data) => (err ? reject(err) : resolve(data))));
}

// The library's seven questions, capabilities first: the client finds its
// service addresses there. The client has the devices' account (the library
// asks without a user).
async function readDetails(url) {
  const cam = new onvif.Cam({hostname: url.hostname, port: Number(url.port || 80), username: 'admin',
                             password: 'admin', timeout: exchangeMs, autoconnect: false});
  await call(cam, 'getCapabilities');
  await call(cam, 'getDeviceInformation');
  await call(cam, 'getNetworkInterfaces');
  await call(cam, 'getNetworkDefaultGateway');
  await call(cam, 'getDNS');
  await call(cam, 'getNetworkProtocols');
  await call(cam, 'getVideoSources');
}

async function main() {
  const found = new Map();
  let lastAnswerMs = -1;
  const startedAt = Date.now();
  const onDevice = () => { lastAnswerMs = Date.now() - startedAt; };
  onvif.Discovery.on('device', onDevice);
  onvif.Discovery.on('error', () => {});
  await Promise.all(ifaces.map(iface => probe(iface, found)));
  onvif.Discovery.removeListener('device', onDevice);
  console.log(`devices=${found.size}`);
  console.log(`last_answer_ms=${lastAnswerMs}`);
  console.log(`probe_ms=${probeMs}`);

  const queue = [...found.values()];
  let read = 0;
  let failed = 0;
  const detailsAt = Date.now();
  async function worker() {
    for (let url = queue.shift(); url; url = queue.shift()) {
      try {
        await readDetails(url);
        read++;
      } catch (e) {
        failed++;
      }
    }
  }
  await Promise.all(Array.from({length: workers}, worker));
  console.log(`details_read=${read}`);
  console.log(`details_failed=${failed}`);
  console.log(`details_ms=${Date.now() - detailsAt}`);
}

main().catch(e => {
  console.log(`error=${e.message}`);
  process.exit(1);
});
