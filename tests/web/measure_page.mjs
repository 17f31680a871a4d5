// The page's speed on one large file of random bytes: a split through its controls (fit
// check included), a copy of its last part and Download all, and a join of the parts
// textparts makes, each timed in the page from the click to the answer (Download all until
// the zip is saved), with the peak resident memory of the tab's processes meanwhile. Not a
// test; bench/README.md has its figures.
//   node tests/web/measure_page.mjs [MiB]

import { randomFillSync } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { download, launch, openPage, scratch, textpartsSplit } from './support.mjs';

const mib = Number(process.argv[2] || 256);
const dir = scratch();
const file = path.join(dir, 'random.bin');
const block = Buffer.alloc(1 << 20);
const fd = fs.openSync(file, 'w');
for (let i = 0; i < mib; i++) fs.writeSync(fd, randomFillSync(block));
fs.closeSync(fd);

const browser = await launch();
const cdp = await browser.newBrowserCDPSession();
const residentMib = (pid) => {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
  } catch {
    return 0;
  }
};
try {
  const { page } = await openPage(browser);
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const renderers = processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
  // Timed in the page, from the click to the status that answers it, so that the figure
  // holds no polling of the test driver.
  const sampled = async (work) => {
    let peak = 0;
    const sampler = setInterval(() => {
      for (const pid of renderers) peak = Math.max(peak, residentMib(pid));
    }, 50);
    try {
      return { seconds: await work(), peak };
    } finally {
      clearInterval(sampler);
    }
  };
  const timed = async (what, section, button) => {
    const { seconds, peak } = await sampled(() =>
      page.evaluate(
        ([id, selector]) =>
          new Promise((resolve) => {
            const status = document.getElementById(`${id}-status`);
            const started = performance.now();
            new MutationObserver((changes, observer) => {
              if (!status.classList.contains('ok') && !status.classList.contains('error')) return;
              observer.disconnect();
              resolve((performance.now() - started) / 1000);
            }).observe(status, { attributes: true, childList: true, subtree: true });
            document.querySelector(selector).click();
          }),
        [section, button],
      ),
    );
    const rate = ((mib * 1.048576) / seconds).toFixed(0);
    console.log(
      `${what}: ${seconds.toFixed(2)} s, ${rate} MB/s, renderer peak ${peak.toFixed(0)} MiB (${await page.textContent(`#${section}-status`)})`,
    );
  };
  await page.setInputFiles('#split-file', file);
  await timed('split', 'split', '#split-start');
  const last = await page.$$eval('#part-list .name', (nodes) => nodes.at(-1).textContent);
  await timed(`copy ${last}`, 'split', `button[aria-label="Copy ${last}"]`);
  const all = await sampled(async () => {
    const started = performance.now();
    const zip = await download(page, () => page.click('#download-all'));
    return { took: (performance.now() - started) / 1000, size: zip.bytes.length };
  });
  console.log(
    `download all: ${all.seconds.took.toFixed(2)} s for a zip of ${(all.seconds.size / 1e6).toFixed(0)} MB, renderer peak ${all.peak.toFixed(0)} MiB`,
  );

  const parts = textpartsSplit(file, 6, '0000');
  const names = [];
  for (const [name, bytes] of parts) {
    fs.writeFileSync(path.join(dir, name), bytes);
    names.push(path.join(dir, name));
  }
  await page.setInputFiles('#join-files', names);
  await timed('join', 'join', '#join-start');

  // The floor of a join in the page: the parts read alone in a worker through
  // File.arrayBuffer(), six at a time, as the page's reader takes them.
  await page.evaluate(() => {
    const probe = document.createElement('input');
    probe.type = 'file';
    probe.multiple = true;
    probe.id = 'read-probe';
    document.body.append(probe);
  });
  await page.setInputFiles('#read-probe', names);
  for (let round = 0; round < 3; round++) {
    const seconds = await page.evaluate(() => {
      const reader = () => {
        onmessage = async ({ data: files }) => {
          const started = performance.now();
          let next = 0;
          const lane = async () => {
            while (next < files.length) await files[next++].arrayBuffer();
          };
          await Promise.all(Array.from({ length: 6 }, lane));
          postMessage((performance.now() - started) / 1000);
        };
      };
      const url = URL.createObjectURL(new Blob([`(${reader})()`], { type: 'text/javascript' }));
      const worker = new Worker(url);
      return new Promise((resolve) => {
        worker.onmessage = ({ data }) => {
          worker.terminate();
          resolve(data);
        };
        worker.postMessage([...document.getElementById('read-probe').files]);
      });
    });
    console.log(`reading the parts alone: ${seconds.toFixed(2)} s`);
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
