// The page's conversion time against quarvell-cli's, and the page's size.
// On the largest hex file given (or found in the folders of
// QUARVELL_HEX_FILES) and on a generated 10 MB one; each time the median of
// several runs. The page's time runs from the drop to the page telling that
// the image is downloading, by the page's own clock: reading the file into
// the module made ahead, converting, and starting the download. quarvell-cli's is its
// process's wall-clock time: start, reading, converting and writing. The
// engine column is the page's conversion call alone, the input in its memory;
// native is the same call built natively (quarvell-engine-time, beside
// quarvell-bench), timed the same way. Goals: the engine within 2x native;
// the page's first conversion against quarvell-cli's whole process is shown.
//
// Usage, after scripts/web.sh BUILD_DIR has built the page and installed the
// tests' package:
//   QUARVELL_PAGE=BUILD_DIR/web-page/web/quarvell.html QUARVELL_CLI=BUILD_DIR/cli/quarvell-cli \
//     node bench/page.mjs [HEXFILE...]
// QUARVELL_ENGINE_TIME names quarvell-engine-time when it is not in
// BUILD_DIR/bench. Exits 1 when a goal is missed.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { launchBrowser, pagePath, withPage } from "../web/test/harness.mjs";

const cli = process.env.QUARVELL_CLI;
if (!cli || !fs.existsSync(cli)) throw new Error("QUARVELL_CLI must name quarvell-cli");
const engineTimer = process.env.QUARVELL_ENGINE_TIME ||
  path.join(path.dirname(cli), "..", "bench", "quarvell-engine-time");
if (!fs.existsSync(engineTimer)) {
  throw new Error(`quarvell-engine-time not found at ${engineTimer}: build it, or set QUARVELL_ENGINE_TIME`);
}
const engineGoal = 2;
const runs = 9;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "quarvell-page-bench-"));

// A toolchain-shaped file: 16-byte data records with a zero filler byte in
// each program word, type-04 records between sections, passes over program
// memory until the file holds size bytes, then configuration words.
function generatedHex(file, size) {
  const line = (count, address, type, bytes) => {
    const all = [count, address >> 8, address & 0xff, type, ...bytes];
    const sum = (0x100 - (all.reduce((a, b) => a + b, 0) & 0xff)) & 0xff;
    return ":" + [...all, sum].map((b) => b.toString(16).padStart(2, "0")).join("") + "\r\n";
  };
  const parts = [];
  let length = 0;
  let seed = 1;
  const push = (text) => {
    parts.push(text);
    length += text.length;
  };
  while (length < size) {
    for (const upper of [0x0000, 0x0001]) {
      push(line(2, 0, 4, [0, upper]));
      for (let address = 0; address < 0x10000 && length < size; address += 16) {
        const bytes = [];
        for (let i = 0; i < 16; i++) {
          seed = (seed * 1103515245 + 12345) >>> 0;
          bytes.push(i % 4 === 3 ? 0 : seed >>> 24);
        }
        push(line(16, address, 0, bytes));
      }
    }
  }
  push(line(2, 0, 4, [0x01, 0xf0]));
  push(line(16, 0, 0, [0x0f, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x87, 0x00, 0x00, 0x00, 0xcf, 0x00, 0x00, 0x00]));
  push(":00000001FF\r\n");
  fs.writeFileSync(file, parts.join(""));
  return file;
}

function largestGiven() {
  const files = process.argv.slice(2);
  for (const folder of (process.env.QUARVELL_HEX_FILES || "").split(":").filter(Boolean)) {
    for (const name of fs.readdirSync(folder)) {
      if (name.toLowerCase().endsWith(".hex")) files.push(path.join(folder, name));
    }
  }
  return files.sort((a, b) => fs.statSync(b).size - fs.statSync(a).size)[0];
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeMilliseconds(input) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    const run = spawnSync(cli, ["convert", input, path.join(work, "out.bin")]);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    if (run.status !== 0) throw new Error(`${cli} failed on ${input}: ${run.stderr}`);
  }
  return median(times);
}

// The page's conversion call natively, timed as engineMilliseconds times it.
function nativeEngineMilliseconds(input) {
  const run = spawnSync(engineTimer, [input, String(runs)], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`${engineTimer} failed on ${input}: ${run.stderr}`);
  return Number(run.stdout.trim());
}

// The first conversion in a fresh page and the second in the same page,
// which finds the module compiled and its code optimised.
async function pageMilliseconds(browser, input) {
  const first = [];
  const second = [];
  for (let i = 0; i < runs; i++) {
    await withPage(browser, async (tab) => {
      await tab.page.evaluate(() => {
        window.quarvellDrops = [];
        document.addEventListener("drop", (event) => window.quarvellDrops.push(event.timeStamp),
          { capture: true });
      });
      for (const [times, count] of [[first, 1], [second, 2]]) {
        const download = tab.nextDownload();
        const shown = (await tab.events()).filter((e) => e.name === "message").length;
        await tab.drop([input]);
        const events = await tab.waitForEvent("converted", count);
        await download;
        const converted = events.filter((e) => e.name === "converted").at(-1);
        // One Warning box holds every warning, when there is one.
        await tab.readDialogs(converted.detail.warnings ? 1 : 0, shown);
        const drops = await tab.page.evaluate(() => window.quarvellDrops);
        times.push(converted.time - drops.at(-1));
      }
    });
  }
  return [median(first), median(second)];
}

// The engine alone in the page: the conversion call on text already in the
// module's memory, after calls enough for the browser to optimise its code:
// it first runs a module's functions as its baseline compiler made them, and
// three calls of a millisecond left the median at that code's speed.
async function engineMilliseconds(browser, input) {
  let result;
  await withPage(browser, async (tab) => {
    await tab.page.evaluate(() => document.getElementById("picker").addEventListener("change",
      (event) => {
        event.stopImmediatePropagation();
        window.quarvellFile = event.target.files[0];
      }, { capture: true }));
    await tab.pick([input]);
    result = await tab.page.evaluate(async (count) => {
      const module = await createQuarvellModule();
      const file = window.quarvellFile;
      const address = module._quarvell_input_buffer(file.size);
      module.HEAPU8.set(new Uint8Array(await file.arrayBuffer()), address);
      const convert = () => module._quarvell_free_conversion(
        module._quarvell_convert(address, file.size, 0));
      for (let i = 0, begun = performance.now(); i < 30 || performance.now() - begun < 300; i++) {
        convert();
      }
      const times = [];
      for (let i = 0; i < count; i++) {
        const start = performance.now();
        convert();
        times.push(performance.now() - start);
      }
      return times;
    }, runs);
  });
  return median(result);
}

const inputs = [generatedHex(path.join(work, "generated-10mb.hex"), 10_000_000)];
const largest = largestGiven();
if (largest) inputs.unshift(largest);
const browser = await launchBrowser();
try {
  const page = fs.readFileSync(pagePath);
  console.log(`page: ${page.length} bytes, ${zlib.gzipSync(page, { level: 9 }).length} gzip'd`);
  console.log("input".padEnd(44) + "size".padStart(10) + "page 1st".padStart(10) +
    "page 2nd".padStart(10) + "engine".padStart(8) + "native".padStart(8) + "eng/nat".padStart(9) +
    "cli".padStart(8) + "1st/cli".padStart(9) + "2nd/cli".padStart(9));
  let allHold = true;
  for (const input of inputs) {
    const [cold, warm] = await pageMilliseconds(browser, input);
    const engine = await engineMilliseconds(browser, input);
    const nativeEngine = nativeEngineMilliseconds(input);
    const native = nativeMilliseconds(input);
    const engineRatio = engine / nativeEngine;
    allHold &&= engineRatio <= engineGoal;
    console.log(path.basename(input).padEnd(44) + String(fs.statSync(input).size).padStart(10) +
      cold.toFixed(1).padStart(10) + warm.toFixed(1).padStart(10) + engine.toFixed(2).padStart(8) +
      nativeEngine.toFixed(2).padStart(8) + engineRatio.toFixed(2).padStart(9) +
      native.toFixed(1).padStart(8) + (cold / native).toFixed(2).padStart(9) +
      (warm / native).toFixed(2).padStart(9));
  }
  console.log("times in ms, medians of " + runs + " runs; eng/nat: the engine in the page " +
    `against the same call natively, goal ${engineGoal}x: ${allHold ? "holds" : "MISSED"}`);
  if (!allHold) process.exitCode = 1;
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
