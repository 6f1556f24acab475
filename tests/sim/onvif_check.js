// Reads the simulated ONVIF devices with an independent ONVIF client (the
// npm "onvif" package): WS-Discovery on each interface named, then the
// network settings of every device found, compared with what the network
// file configured; then one SetNetworkInterfaces and a new discovery that
// must find that device at its new address. Run inside the tool namespace.
// usage: node onvif_check.js CLIENT_DIR EXPECTED.json IFACE...
'use strict';
const path = require('path');
const fs = require('fs');
const [clientDir, expectedFile, ...ifaces] = process.argv.slice(2);
const onvif = require(path.join(clientDir, 'node_modules', 'onvif'));
const expected = JSON.parse(fs.readFileSync(expectedFile, 'utf8'));
let failures = 0;

function check(what, got, want) {
  const ok = String(got) === String(want);
  if (!ok) failures++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}: ${got}${ok ? '' : ` (expected ${want})`}`);
}

function probe(iface) {
  return new Promise(resolve => {
    onvif.Discovery.probe({device: iface, timeout: 1500, resolve: false}, (err, found) => {
      resolve((found || []).map(m => m.probeMatches.probeMatch.XAddrs.split(' ')[0]));
    });
  });
}

async function discover() {
  const all = [];
  for (const iface of ifaces) all.push(...await probe(iface));
  return all.map(x => new URL(x));
}

function call(cam, method, ...args) {
  return new Promise((resolve, reject) =>
    cam[method](...args, (err, data) => (err ? reject(err) : resolve(data))));
}

async function connect(url, dev) {
  const cam = new onvif.Cam({hostname: url.hostname, port: Number(url.port || 80), username: dev.user,
                             password: dev.password, timeout: 5000, autoconnect: false});
  await call(cam, 'connect');
  return cam;
}

async function readDevice(url, dev) {
  const cam = await connect(url, dev);
  const info = await call(cam, 'getDeviceInformation');
  const ni = (await call(cam, 'getNetworkInterfaces'))[0];
  const gw = await call(cam, 'getNetworkDefaultGateway');
  const dns = await call(cam, 'getDNS');
  const protocols = (await call(cam, 'getNetworkProtocols')).networkProtocols;
  const http = protocols.find(p => p.name === 'HTTP');
  const manual = ni.IPv4.config.manual;
  check(`${dev.name} model`, info.model, dev.model);
  check(`${dev.name} address`, manual.address, dev.ip);
  check(`${dev.name} prefix`, manual.prefixLength, dev.prefix);
  check(`${dev.name} DHCP`, ni.IPv4.config.DHCP, false);
  check(`${dev.name} MAC`, ni.info.hwAddress, dev.mac);
  check(`${dev.name} gateway`, gw.IPv4Address, dev.gateway);
  check(`${dev.name} DNS`, dns.DNSManual[0].IPv4Address, dev.dns);
  check(`${dev.name} HTTP port`, http.port, dev.httpPort);
  check(`${dev.name} channels`, cam.videoSources.length === undefined ? 1 : cam.videoSources.length, dev.channels);
  return cam;
}

async function main() {
  const found = await discover();
  check('devices found', found.length, expected.devices.length);
  for (const dev of expected.devices) {
    const url = found.find(u => u.hostname === dev.ip && Number(u.port || 80) === dev.httpPort);
    check(`${dev.name} discovered at`, url ? `${url.hostname}:${Number(url.port || 80)}` : "nothing", `${dev.ip}:${dev.httpPort}`);
    if (!url) continue;
    try {
      await readDevice(url, dev);
    } catch (e) {
      failures++;
      console.log(`FAIL ${dev.name}: ${e.message}`);
    }
  }
  // A wrong password is refused.
  const first = expected.devices[0];
  try {
    await call(new onvif.Cam({hostname: first.ip, port: first.httpPort, username: first.user,
                              password: 'wrong-' + first.password, timeout: 5000, autoconnect: false}),
               'getDeviceInformation');
    check(`${first.name} wrong password refused`, false, true);
  } catch (e) {
    check(`${first.name} wrong password refused`, /not authorized/i.test(e.message), true);
  }
  // Moving a device: the answer comes first, then the device shows up anew.
  const move = expected.move;
  const dev = expected.devices.find(d => d.name === move.name);
  const cam = await connect(new URL(`http://${dev.ip}:${dev.httpPort}/onvif/device_service`), dev);
  await call(cam, 'setNetworkInterfaces', {interfaceToken: 'eth0', networkInterface: {enabled: true,
    IPv4: {enabled: true, DHCP: false, manual: {address: move.ip, prefixLength: move.prefix}}}});
  const again = await discover();
  check(`${dev.name} after SetNetworkInterfaces`, again.some(u => u.hostname === move.ip), true);
  check(`${dev.name} old address gone`, again.some(u => u.hostname === dev.ip), false);
  await readDevice(new URL(`http://${move.ip}:${dev.httpPort}/onvif/device_service`),
                   Object.assign({}, dev, {ip: move.ip, prefix: move.prefix}));
  console.log(failures === 0 ? 'independent ONVIF client: all checks passed' : `${failures} check(s) failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch(e => {
  console.log('FAIL', e.stack || e);
  process.exit(1);
});
