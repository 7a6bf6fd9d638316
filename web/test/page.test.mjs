// The page in headless Chromium and Firefox ESR, opened from disk: the image
// bytes against quarvell-cli's, the name of the download, the Warning and
// error boxes, the banner, the result that stays and its map, drops the page
// does not take, a large input's progress, the layout on a phone and on a
// large screen in both colour schemes, the keyboard and the screen reader's
// names, and no request.
//
// Settings beside the harness's: QUARVELL_CLI, the quarvell-cli to compare
// with (required); QUARVELL_HEX_FILES, folders of more hex files to compare
// on, separated by ':' (toolchain output kept outside the repository);
// QUARVELL_BROWSERS, which browsers (default "chromium firefox");
// QUARVELL_SCREENSHOTS, a folder to keep the layout's screenshots in.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { launchBrowser, pageUrl, withPage } from "./harness.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const cli = process.env.QUARVELL_CLI;
assert.ok(cli && fs.existsSync(cli), `QUARVELL_CLI must name quarvell-cli (is ${cli || "unset"})`);
const kinds = (process.env.QUARVELL_BROWSERS || "chromium firefox").split(/\s+/).filter(Boolean);
const perCase = { timeout: 120_000 };

const work = fs.mkdtempSync(path.join(os.tmpdir(), "quarvell-page-test-"));
after(() => fs.rmSync(work, { recursive: true, force: true }));
const screenshots = process.env.QUARVELL_SCREENSHOTS || path.join(work, "screenshots");
fs.mkdirSync(screenshots, { recursive: true });

// A hex file in the work folder.
function hexFile(name, lines) {
  const file = path.join(work, name);
  fs.writeFileSync(file, lines.map((line) => line + "\r\n").join(""));
  return file;
}

// A record with its checksum.
function record(type, address, bytes) {
  const all = [bytes.length, address >> 8, address & 0xff, type, ...bytes];
  const sum = (0x100 - (all.reduce((a, b) => a + b, 0) & 0xff)) & 0xff;
  return ":" + [...all, sum].map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join("");
}
const upper = (value) => record(4, 0, [value >> 8, value & 0xff]);
const endOfFile = record(1, 0, []);
const words = (count) => Array.from({ length: count * 4 }, (_, i) => (i % 4 === 3 ? 0 : i & 0xff));
const blink = path.join(root, "examples/blink.hex");
const lastImageAddress = 0x00ff52;

// Program words at 0x00FF00 (in the image) and from 0x010000 (past it).
const overflowing = [
  upper(0x0001), record(0, 0xfe00, words(4)), upper(0x0002), record(0, 0x0000, words(4)),
  record(0, 0x0200, words(4)), endOfFile,
];
const leftOut = "4 program words were left out, the first at program address 0x010000: the " +
  "image ends at program address 0x00FF52, and records that cross or pass it are left out " +
  "whole. A device loading the image runs without them: link the program below that " +
  "address, or use a device whose image holds where it sits.";
const noProgram =
  "The input places no program word in the image: check that it is the hex file of the build.";

// quarvell-cli's image of a file, and its --json report.
function cliConversion(input, encode) {
  const output = path.join(work, "cli.bin");
  const args = ["convert", "--json", ...(encode ? ["--encode"] : []), input, output];
  const run = spawnSync(cli, args, { encoding: "utf8" });
  assert.equal(run.status, 0, `${cli} ${args.join(" ")}: ${run.stderr}`);
  const report = JSON.parse(run.stdout);
  const bytes = fs.readFileSync(output);
  fs.rmSync(output);
  return { bytes, warnings: report.warnings, image: report.image, summary: report.summary };
}

const eventsNamed = (events, name) => events.filter((e) => e.name === name);

// Converts one file by picker or drop and closes the box that may follow;
// gives the download, the warnings' text and the boxes shown.
async function convertInPage(tab, file, { encode, by }) {
  await tab.setEncode(encode);
  const shown = eventsNamed(await tab.events(), "message").length;
  const converted = eventsNamed(await tab.events(), "converted").length;
  const download = tab.nextDownload();
  if (by === "picker") await tab.pick([file]);
  else await tab.drop([file]);
  const events = await tab.waitForEvent("converted", converted + 1);
  const { warnings, summary } = eventsNamed(events, "converted").at(-1).detail;
  const boxes = await tab.readDialogs(warnings ? 1 : 0, shown);
  return { ...(await download), warnings, summary, boxes };
}

// What the result panel shows, as text.
function resultPanel(tab) {
  return tab.page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const details = !document.getElementById("result-details").hidden;
    return {
      status: text("result-status"),
      paragraphs: [...document.querySelectorAll("#result-messages p")].map((p) => p.textContent),
      ...(details ? {
        input: text("result-input"), image: text("result-image"), length: text("result-length"),
        fileCrc32: text("result-file-crc32"), imageCrc32: text("result-image-crc32"),
        use: text("result-use"), download: text("download-again"),
        regions: [...document.querySelectorAll("#region-words li")].map((item) => item.textContent),
      } : {}),
    };
  });
}

// What the map draws and lists.
function mapOf(tab) {
  return tab.page.evaluate(() => {
    const texts = (selector) => [...document.querySelectorAll(selector)].map((node) => node.textContent);
    const more = document.getElementById("map-more");
    return {
      shapes: [...document.querySelectorAll("#map rect[data-first]")].map((r) => ({
        first: r.dataset.first, last: r.dataset.last,
        x: parseFloat(r.getAttribute("x")), width: parseFloat(r.getAttribute("width")),
        fill: r.getAttribute("fill"),
      })),
      labels: texts("#map text"),
      texts: texts("#map-ranges li"),
      more: { hidden: more.hidden, open: more.open, summary: more.querySelector("summary").textContent,
        texts: texts("#map-more-ranges li") },
      key: texts("#map-key li"),
      description: document.getElementById("map-description").textContent,
    };
  });
}

// The summary's ranges add up to its regions and to what quarvell-cli
// counts (want, its --json), and the map draws and lists each of them.
async function assertMapHoldsTheRanges(tab, summary, want) {
  const { ranges, regions, use } = summary;
  const sum = (test) => ranges.filter(test).reduce((total, range) => total + range.words, 0);
  ranges.forEach((range, i) => {
    assert.equal(range.last - range.first, 2 * (range.words - 1), JSON.stringify(range));
    if (i > 0) assert.ok(range.first > ranges[i - 1].last, JSON.stringify(range));
  });
  const order = ["main flash", "configuration", "auxiliary flash", "data EEPROM", "device or user ID",
    "outside program memory"];
  assert.deepEqual(regions, order.filter((region) => ranges.some((r) => r.region === region)).map((region) => ({
    region, words: sum((r) => r.region === region), erased: sum((r) => r.region === region && r.erased),
    inImage: sum((r) => r.region === region && !r.leftOut),
  })));
  assert.equal(use.words, want.image.program_words);
  assert.equal(use.wordsPlaced, sum((r) => !r.leftOut));
  assert.equal(sum((r) => r.leftOut && !r.erased && r.region === "main flash"), want.summary.program_words_left_out);
  assert.equal(sum((r) => !r.erased && r.region === "auxiliary flash"), want.summary.auxiliary_words_left_out);
  const map = await mapOf(tab);
  const hex = (address) => "0x" + address.toString(16).toUpperCase().padStart(6, "0");
  // In the image's extent, then in the bands past it; one across its end in both.
  const drawn = [...ranges.filter((r) => r.first <= lastImageAddress), ...ranges.filter((r) => r.last > lastImageAddress)];
  assert.deepEqual(map.shapes.map((shape) => shape.first), drawn.map((range) => hex(range.first)));
  assert.equal(map.texts.length + map.more.texts.length, ranges.length);
}

function hexFilesToCompare() {
  const files = [blink];
  const corpus = path.join(root, "fuzz/corpus");
  for (const name of fs.readdirSync(corpus).sort()) files.push(path.join(corpus, name));
  for (const folder of (process.env.QUARVELL_HEX_FILES || "").split(":").filter(Boolean)) {
    assert.ok(fs.existsSync(folder), `QUARVELL_HEX_FILES: ${folder} does not exist`);
    for (const name of fs.readdirSync(folder).sort()) {
      if (name.toLowerCase().endsWith(".hex")) files.push(path.join(folder, name));
    }
  }
  return files;
}

// The page reads a file in parts of 16 MiB. A file of at least size bytes,
// records of the whole image spread over it, one record across each
// boundary between parts; long comment lines between the records, which the
// reader skips. Written as it is made, so that no copy of it is held.
function hexOfParts(name, size) {
  const part = 2 ** 24;
  const records = [];
  for (let word = 0; word < 32680; word += 4) {
    const data = Array.from({ length: 16 }, (_, i) => (i % 4 === 3 ? 0 : (word * 7 + i * 13) & 0xff));
    const byteAddress = 2 * word * 2;
    if (byteAddress % 0x10000 === 0) records.push(upper(byteAddress >> 16));
    records.push(record(0, byteAddress & 0xffff, data));
  }
  const commentLength = Math.ceil(size / records.length);
  const file = path.join(work, name);
  const out = fs.openSync(file, "w");
  let offset = 0;
  let boundary = part;
  for (const line of records) {
    let comment = commentLength;
    // The comment that would take the file past a boundary ends so that
    // the boundary falls in the middle of the next record.
    if (offset + comment + 2 + line.length / 2 >= boundary) {
      comment = Math.max(1, boundary - offset - 2 - Math.floor(line.length / 2));
      boundary += part;
    }
    const text = ";" + "#".repeat(comment - 1) + "\r\n" + line + "\r\n";
    fs.writeSync(out, text);
    offset += text.length;
  }
  fs.writeSync(out, endOfFile + "\r\n");
  fs.closeSync(out);
  assert.ok(fs.statSync(file).size >= size, "shorter than asked");
  return file;
}

// ---- What the layout checks measure, in the page.

// Contrast of each visible text against what is behind it, its size, and
// the boxes of the controls; of the open box only, when one is.
function measureLayout() {
  const channels = (color) => {
    const values = color.match(/[\d.]+/g).map(Number);
    return { rgb: values.slice(0, 3), alpha: values.length > 3 ? values[3] : 1 };
  };
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((v) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  // The backgrounds from the element up, laid over one another.
  const background = (element) => {
    const layers = [];
    for (let node = element; node instanceof Element; node = node.parentElement) {
      const layer = channels(getComputedStyle(node).backgroundColor);
      if (layer.alpha > 0) layers.push(layer);
      if (layer.alpha === 1) break;
    }
    let rgb = [255, 255, 255];
    for (const layer of layers.reverse()) {
      rgb = rgb.map((below, i) => layer.rgb[i] * layer.alpha + below * (1 - layer.alpha));
    }
    return rgb;
  };
  const contrast = (a, b) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const visible = (element) => element.getClientRects().length > 0 &&
    getComputedStyle(element).visibility !== "hidden";
  const box = (element) => {
    const { left, right, top, bottom, width, height } = element.getBoundingClientRect();
    return { left, right, top, bottom, width, height };
  };
  const open = document.querySelector("dialog[open]");
  const scope = open || document.body;
  const texts = [];
  for (const element of [scope, ...scope.querySelectorAll("*")]) {
    if (!visible(element) || (!open && element.closest("dialog"))) continue;
    const own = [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE)
      .map((n) => n.textContent).join("").trim();
    if (!own) continue;
    const style = getComputedStyle(element);
    const color = element instanceof SVGElement ? style.fill : style.color;
    const size = parseFloat(style.fontSize);
    const bold = Number(style.fontWeight) >= 700;
    texts.push({
      text: own.slice(0, 40), size,
      contrast: Math.round(100 * contrast(channels(color).rgb, background(element))) / 100,
      // WCAG's large text: 18 point, or 14 point bold.
      needed: size >= 24 || (bold && size >= 18.66) ? 3 : 4.5,
    });
  }
  const controls = {};
  for (const id of ["convert", "encode-box", "drop-zone", "download-again"]) {
    const element = document.getElementById(id);
    if (visible(element)) controls[id] = box(element);
  }
  const overflowing = [...document.body.querySelectorAll("*")]
    .filter((e) => visible(e) && e.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5)
    .map((e) => e.id || e.tagName);
  return {
    dark: matchMedia("(prefers-color-scheme: dark)").matches,
    view: { width: innerWidth, height: innerHeight },
    scrollWidth: document.documentElement.scrollWidth,
    clientWidth: document.documentElement.clientWidth,
    overflowing,
    texts,
    controls,
    box: open ? box(open) : null,
    ok: open ? box(open.querySelector("button")) : null,
  };
}

const inside = (inner, outer) => inner.left >= -0.5 && inner.top >= -0.5 &&
  inner.right <= outer.width + 0.5 && inner.bottom <= outer.height + 0.5;

function assertReadable(layout, { phone }) {
  const poor = layout.texts.filter((t) => t.contrast < t.needed);
  assert.deepEqual(poor, [], "contrast below WCAG AA");
  if (phone) assert.deepEqual(layout.texts.filter((t) => t.size < 16), [], "text below 16 px");
}

// The width and height of a PNG, from its header.
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

for (const kind of kinds) {
  describe(kind, () => {
    let browser;
    before(async () => {
      browser = await launchBrowser(kind);
    });
    after(async () => {
      await browser?.close();
    });
    const open = (use, options) => withPage(browser, use, options);

    describe("the image is quarvell-cli's, plain and encoded, picked and dropped", () => {
      for (const file of hexFilesToCompare()) {
        const name = path.relative(root, file).startsWith("..") ? path.basename(file) : path.relative(root, file);
        test(name, perCase, async () => {
          const expected = [cliConversion(file, false), cliConversion(file, true)];
          // Two pages, each picking once (see the harness's pick).
          for (const encodePicked of [false, true]) {
            await open(async (tab) => {
              for (const [by, encode] of [["picker", encodePicked], ["drop", !encodePicked]]) {
                const got = await convertInPage(tab, file, { encode, by });
                const want = expected[encode ? 1 : 0];
                const how = `${by}, ${encode ? "encoded" : "plain"}`;
                assert.ok(got.bytes.equals(want.bytes), `${how}: other bytes`);
                assert.equal(got.name, path.basename(file).slice(0, -3) + "bin");
                // A paragraph for each of the command's warnings, in one box.
                const paragraphs = got.warnings ? got.warnings.split("\n\n") : [];
                assert.equal(paragraphs.length, want.warnings.length, `${how}: warnings`);
                assert.deepEqual(got.boxes.map((b) => b.text), got.warnings ? [got.warnings] : []);
                // The result's sums are those of --json.
                const panel = await resultPanel(tab);
                assert.deepEqual(
                  [panel.length, panel.fileCrc32, panel.imageCrc32, panel.paragraphs],
                  [`${want.image.length} bytes, ${want.image.program_words} program words`,
                    want.image.file_crc32, want.image.image_crc32, paragraphs], how);
                if (by === "picker" && !encode) await assertMapHoldsTheRanges(tab, got.summary, want);
              }
            });
          }
        });
      }
    });

    describe("warnings", () => {
      const cases = [
        ["a program that does not fit", "overflow.hex", overflowing, [leftOut]],
        ["nothing for the image", "no-data.hex", ["not a hex file", endOfFile], [noProgram]],
        ["two warnings", "both.hex", overflowing.filter((_, i) => i !== 1), [leftOut, noProgram]],
      ];
      for (const [what, name, lines, texts] of cases) {
        test(`${what}: one Warning box, a paragraph each, after the banner, the image downloaded`,
          perCase, async () => {
            const file = hexFile(name, lines);
            await open(async (tab) => {
              const got = await convertInPage(tab, file, { encode: false, by: "drop" });
              assert.deepEqual(got.boxes,
                [{ kind: "warning", caption: "Warning", text: texts.join("\n\n"), focused: "OK" }]);
              assert.ok(got.bytes.equals(cliConversion(file, false).bytes));
              const order = (await tab.events()).map((e) => e.name).filter((n) => n !== "progress");
              assert.deepEqual(order.slice(0, 2), ["banner-shown", "converted"]);
            });
          });
      }
    });

    describe("the result stays under the controls", () => {
      const nothingYet = {
        status: "Nothing converted yet. What each conversion makes stays here.", paragraphs: [],
      };

      test("after each conversion: names, length, sums and warnings; Download again gives the image again",
        perCase, async () => {
          const overflow = hexFile("overflow.hex", overflowing);
          const plain = cliConversion(overflow, false);
          const encoded = cliConversion(blink, true);
          await open(async (tab) => {
            assert.deepEqual(await resultPanel(tab), nothingYet);
            const first = await convertInPage(tab, overflow, { encode: false, by: "picker" });
            assert.deepEqual(await resultPanel(tab), {
              status: "overflow.hex converted to overflow.bin, with 1 warning.",
              paragraphs: [leftOut],
              input: `overflow.hex, ${fs.statSync(overflow).size} bytes`,
              image: "overflow.bin, plain",
              length: `${plain.image.length} bytes, ${plain.image.program_words} program words`,
              fileCrc32: plain.image.file_crc32,
              imageCrc32: plain.image.image_crc32,
              use: "32,644 of 32,682 words, 99.9 %, ends at 0x00FF06",
              download: "Download overflow.bin again",
              regions: ["main flash: 8 words, 4 in the image, 0 erased", "configuration: 4 words, 0 in the image, 0 erased"],
            });
            const again = tab.nextDownload();
            await tab.page.click("#download-again");
            assert.deepEqual(await again, { name: first.name, bytes: first.bytes });
            // The next conversion takes the panel's place.
            await convertInPage(tab, blink, { encode: true, by: "drop" });
            assert.deepEqual(await resultPanel(tab), {
              status: "blink.hex converted to blink.bin.",
              paragraphs: [],
              input: `blink.hex, ${fs.statSync(blink).size} bytes`,
              image: "blink.bin, encoded",
              length: `${encoded.image.length} bytes, ${encoded.image.program_words} program words`,
              fileCrc32: encoded.image.file_crc32,
              imageCrc32: encoded.image.image_crc32,
              use: "264 of 32,682 words, 0.8 %, ends at 0x00020E",
              download: "Download blink.bin again",
              regions: ["main flash: 10 words, 10 in the image, 0 erased", "configuration: 2 words, 0 in the image, 0 erased"],
            });
            const last = tab.nextDownload();
            await tab.page.click("#download-again");
            assert.ok((await last).bytes.equals(encoded.bytes));
            assert.equal(eventsNamed(await tab.events(), "converted").length, 2);
          });
        });

      test("an empty image and a failed conversion say so in words", perCase, async () => {
        const empty = hexFile("empty.hex", []);
        const big = path.join(work, "too-big.hex");
        fs.closeSync(fs.openSync(big, "w"));
        fs.truncateSync(big, 3 * 2 ** 30);
        await open(async (tab) => {
          await convertInPage(tab, empty, { encode: false, by: "drop" });
          const panel = await resultPanel(tab);
          assert.deepEqual([panel.status, panel.paragraphs, panel.length, panel.use, panel.regions], [
            "empty.hex converted to empty.bin, but the image is empty: it holds no program word.",
            ["The input has no end-of-file record: it may be cut short.", noProgram],
            "0 bytes, 0 program words", "0 of 32,682 words, 0.0 %", []]);
          assert.equal(await tab.page.$eval("#result-regions", (table) => table.hidden), true);
          await tab.drop([big]);
          const [box] = await tab.readDialogs(1, 1);
          assert.deepEqual(await resultPanel(tab), {
            status: "too-big.hex was not converted.", paragraphs: box.text.split("\n\n"),
          });
        });
        fs.rmSync(big);
      });
    });

    describe("the map of the image", () => {
      test("each range where it lies, what is left out past the image in a band by region, in words too",
        // Beside the overflowing file's: words at 0x000000, erased and not in
        // turn at 0x002000, and a record across the image's end at 0x00FF50.
        perCase, async () => {
          const alternating = Array.from({ length: 24 }, (_, i) =>
            (i % 4 === 3 ? 0 : Math.floor(i / 4) % 2 === 1 ? 0xff : i + 1));
          const file = hexFile("map.hex", [
            record(0, 0x0000, words(8)), record(0, 0x4000, alternating), upper(0x0001),
            record(0, 0xfea0, words(4)), ...overflowing,
          ]);
          await open(async (tab) => {
            const got = await convertInPage(tab, file, { encode: false, by: "drop" });
            const range = (first, last, words, erased, region, leftOut) =>
              ({ first, last, words, erased, region, leftOut });
            const main = "main flash";
            assert.deepEqual(got.summary.ranges, [
              range(0x000000, 0x00000e, 8, false, main, false),
              ...[0, 1, 2, 3, 4, 5].map((i) => range(0x2000 + 2 * i, 0x2000 + 2 * i, 1, i % 2 === 1, main, false)),
              range(0x00ff00, 0x00ff06, 4, false, main, false),
              range(0x00ff50, 0x00ff56, 4, false, main, true),
              range(0x010000, 0x010006, 4, false, main, true),
              range(0x010100, 0x010106, 4, false, "configuration", true),
            ]);
            const map = await mapOf(tab);
            // The image's end at 0x00FF52: word i's share starts at i / 32682.
            const share = (address) => (100 * address) / 0xff54;
            const inImage = (first, last, fill = "currentColor") => ({
              first, last, x: share(parseInt(first, 16)),
              width: share(parseInt(last, 16) - parseInt(first, 16) + 2), fill,
            });
            const dots = "url(#map-dots)";
            const hatch = "url(#map-hatch)";
            const wholeBand = (first, last) => ({ first, last, x: 0, width: 100, fill: hatch });
            // The band of main flash, 0x00FF50 to 0x010006: 92 words.
            const inBand = (first, last, x) => ({ first, last, x, width: 400 / 92, fill: hatch });
            const want = [
              inImage("0x000000", "0x00000E"),
              inImage("0x002000", "0x002000"), inImage("0x002002", "0x002002", dots),
              inImage("0x002004", "0x002004"), inImage("0x002006", "0x002006", dots),
              inImage("0x002008", "0x002008"), inImage("0x00200A", "0x00200A", dots),
              inImage("0x00FF00", "0x00FF06"), inImage("0x00FF50", "0x00FF52", hatch),
              inBand("0x00FF50", "0x00FF56", 0), inBand("0x010000", "0x010006", 8800 / 92),
              wholeBand("0x010100", "0x010106"),
            ];
            const close = (a, b) => Math.abs(a - b) < 1e-9;
            assert.equal(map.shapes.length, want.length);
            map.shapes.forEach((shape, i) => {
              assert.deepEqual([shape.first, shape.last, shape.fill], [want[i].first, want[i].last, want[i].fill]);
              assert.ok(close(shape.x, want[i].x) && close(shape.width, want[i].width), JSON.stringify(shape));
            });
            assert.deepEqual(map.labels, ["0x000000", "0x00FF52", "Left out past the image",
              "main flash", "0x00FF50", "0x010006", "configuration", "0x010100", "0x010106"]);
            const shown = [
              "In the image: 0x000000 to 0x00000E, 8 words (main flash)",
              "In the image: 0x002000, 1 word (main flash)",
              "In the image: 0x002002, 1 erased word (main flash)",
              "In the image: 0x002004, 1 word (main flash)",
              "In the image: 0x002006, 1 erased word (main flash)",
              "In the image: 0x002008, 1 word (main flash)",
            ];
            assert.deepEqual(map.texts, shown);
            assert.deepEqual(map.more, {
              hidden: false, open: false, summary: "The other 5 ranges",
              texts: [
                "In the image: 0x00200A, 1 erased word (main flash)",
                "In the image: 0x00FF00 to 0x00FF06, 4 words (main flash)",
                "Left out: 0x00FF50 to 0x00FF56, 4 words (main flash)",
                "Left out: 0x010000 to 0x010006, 4 words (main flash)",
                "Left out: 0x010100 to 0x010106, 4 words (configuration)",
              ],
            });
            assert.deepEqual(map.key, ["words in the image", "erased words", "words left out"]);
            assert.equal(map.description, "The image's extent, program addresses 0x000000 to 0x00FF52. " +
              "Its use: 32,644 of 32,682 words, 99.9 %, ends at 0x00FF06. " +
              shown.map((t) => t + ".").join(" ") + " 5 more ranges are listed below the map.");
            const panel = await resultPanel(tab);
            assert.deepEqual([panel.use, panel.regions], ["32,644 of 32,682 words, 99.9 %, ends at 0x00FF06", [
              "main flash: 26 words, 18 in the image, 3 erased", "configuration: 4 words, 0 in the image, 0 erased",
            ]]);
            // A handful of ranges are all shown, the fold gone.
            await convertInPage(tab, blink, { encode: false, by: "picker" });
            const few = await mapOf(tab);
            assert.deepEqual([few.texts, few.more.hidden, few.labels], [[
              "In the image: 0x000000 to 0x000002, 2 words (main flash)",
              "In the image: 0x000200 to 0x00020E, 8 words (main flash)",
              "Left out: 0xF80000 to 0xF80002, 2 words (configuration)",
            ], true, ["0x000000", "0x00FF52", "Left out past the image", "configuration", "0xF80000", "0xF80002"]]);
          });
        });
    });

    describe("errors", () => {
      test("a cancelled picker: the window's warning, and nothing downloaded", perCase, async () => {
        await open(async (tab) => {
          await tab.pick(null);
          assert.deepEqual(await tab.readDialogs(1), [
            { kind: "warning", caption: "Warning", text: "Must select input file", focused: "OK" },
          ]);
          assert.deepEqual((await tab.events()).map((e) => e.name), ["message"]);
        });
      });

      // Sparse: larger than the page takes, and more than 4 GiB, which a
      // 32-bit size would wrap into a small one.
      const outOfMemory = "Out of memory.\n\nThe page converts hex files of up to 2,000,000,000 " +
        "bytes; quarvell-cli converts larger ones.";
      for (const size of [3 * 2 ** 30, 5 * 2 ** 30]) {
        test(`an input of ${size / 2 ** 30} GiB: Out of memory. with the limit, then the next converts`,
          perCase, async () => {
            const big = path.join(work, `big-${size}.hex`);
            fs.closeSync(fs.openSync(big, "w"));
            fs.truncateSync(big, size);
            await open(async (tab) => {
              await tab.drop([big]);
              assert.deepEqual(await tab.readDialogs(1), [
                { kind: "error", caption: "Quarvell", text: outOfMemory, focused: "OK" },
              ]);
              const got = await convertInPage(tab, blink, { encode: false, by: "picker" });
              assert.ok(got.bytes.equals(cliConversion(blink, false).bytes));
            });
            fs.rmSync(big);
          });
      }

      // Chromium refuses to read a file changed since it was chosen, as it
      // does one that it may not read: the page reads it only once the test
      // has changed it. (Firefox reads the file as it was when chosen.)
      test("a file changed since it was chosen: File access denied.",
        { ...perCase, skip: kind !== "chromium" }, async () => {
        const file = hexFile("changed.hex", [record(0, 0, words(4)), endOfFile]);
        await open(async (tab) => {
          await tab.page.evaluate(() => {
            const read = Blob.prototype.arrayBuffer;
            const changed = new Promise((resolve) => { window.quarvellFileChanged = resolve; });
            Blob.prototype.arrayBuffer = async function () {
              window.quarvellReading = true;
              await changed;
              return read.call(this);
            };
          });
          await tab.pick([file]);
          await tab.page.waitForFunction(() => window.quarvellReading === true);
          fs.appendFileSync(file, "; changed\r\n");
          fs.utimesSync(file, new Date(0), new Date(0));
          await tab.page.evaluate(() => window.quarvellFileChanged());
          assert.deepEqual(await tab.readDialogs(1), [
            { kind: "error", caption: "Quarvell", text: "File access denied.", focused: "OK" },
          ]);
          assert.ok(!(await tab.events()).some((e) => e.name === "converted"));
          assert.deepEqual(await resultPanel(tab), {
            status: "changed.hex was not converted.", paragraphs: ["File access denied."],
          });
        });
      });

      // As a file deleted since it was chosen: the browser cannot find it.
      // (WebDriver BiDi gives the picker files only.)
      test("a folder given to the picker: File not found.", { ...perCase, skip: kind !== "chromium" },
        async () => {
        await open(async (tab) => {
          await tab.pick([work]);
          assert.deepEqual(await tab.readDialogs(1), [
            { kind: "error", caption: "Quarvell", text: "File not found.", focused: "OK" },
          ]);
          assert.ok(!(await tab.events()).some((e) => e.name === "converted"));
        });
      });
    });

    describe("drops the page does not take say why, in the page", () => {
      const ignored = async (tab) => eventsNamed(await tab.events(), "ignored").map((e) => e.detail.text);

      test("two files; a folder, where the browser can be given one", perCase, async () => {
        await open(async (tab) => {
          await tab.drop([blink, blink]);
          const texts = ["Ignored: 2 files were dropped; drop one hex file at a time."];
          // WebDriver BiDi drops only what an input of the page can hold.
          if (kind === "chromium") {
            await tab.drop([work]);
            texts.push("Ignored: a folder was dropped; drop one hex file.");
          }
          assert.deepEqual(await ignored(tab), texts);
          assert.equal(await tab.page.$eval("#notice", (n) => n.textContent), texts.at(-1));
          const got = await convertInPage(tab, blink, { encode: false, by: "drop" });
          assert.equal(got.name, "blink.bin");
          assert.equal(await tab.page.$eval("#notice", (n) => n.textContent), "");
        });
      });

      test("while a box is open", perCase, async () => {
        await open(async (tab) => {
          const download = tab.nextDownload();
          await tab.drop([hexFile("overflow.hex", overflowing)]);
          await tab.waitForEvent("message", 1);
          await tab.drop([blink]);
          assert.deepEqual(await ignored(tab), ["Ignored: close the box first, then drop the file again."]);
          await tab.readDialogs(1);
          await download;
          assert.equal(eventsNamed(await tab.events(), "converted").length, 1);
        });
      });
    });

    // 200 MB, records of the whole image spread over it and across each
    // boundary of the parts the page reads it in. The test holds the page's
    // reading of the third part: the page shows how far it has read and
    // answers the keyboard, the mouse and a drop meanwhile; then a counter
    // that the page's own thread advances whenever it is free must move
    // while the worker converts.
    test("a 200 MB input: progress by the bytes read, the page answering, the image quarvell-cli's",
      perCase, async () => {
        const part = 2 ** 24;
        const file = hexOfParts("large.hex", 200e6);
        const size = fs.statSync(file).size;
        const expected = cliConversion(file, false);
        assert.deepEqual(expected.warnings, []);
        await open(async (tab) => {
          await tab.page.evaluate(() => {
            const read = Blob.prototype.arrayBuffer;
            let reads = 0;
            const released = new Promise((resolve) => { window.quarvellRelease = resolve; });
            Blob.prototype.arrayBuffer = async function () {
              if (++reads === 3) {
                window.quarvellHeld = true;
                await released;
              }
              return read.call(this);
            };
            let ticks = 0;
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
              ticks++;
              if (!window.quarvellStopTicks) channel.port2.postMessage(0);
            };
            channel.port2.postMessage(0);
            window.quarvellTicksAt = [];
            for (const name of ["progress", "converted"]) {
              document.addEventListener(`quarvell-${name}`, () => window.quarvellTicksAt.push(ticks));
            }
          });
          const download = tab.nextDownload();
          await tab.pick([file]);
          await tab.page.waitForFunction(() => window.quarvellHeld === true);
          const progress = () => tab.page.evaluate(() => ({
            shown: !document.getElementById("progress-box").hidden,
            value: document.getElementById("progress").value,
            max: document.getElementById("progress").max,
            text: document.getElementById("progress-text").textContent,
          }));
          assert.deepEqual(await progress(), {
            shown: true, value: 2 * part, max: size,
            text: `Reading large.hex: ${Math.round(2 * part / 1e6)} of ${Math.round(size / 1e6)} MB`,
          });
          // The box read at the start stays: the image comes out plain.
          await tab.page.click("#encode");
          assert.equal(await tab.page.$eval("#encode", (box) => box.checked), true);
          await tab.page.keyboard.down("Shift");
          await tab.page.keyboard.press("Tab");
          await tab.page.keyboard.up("Shift");
          assert.equal(await tab.page.evaluate(() => document.activeElement.id), "convert");
          await tab.drop([blink]);
          await tab.page.click("#convert");
          assert.deepEqual(eventsNamed(await tab.events(), "ignored").map((e) => e.detail.text), [
            "Ignored: large.hex is still converting; drop the next file once it is done.",
            "Ignored: large.hex is still converting; press Convert again once it is done.",
          ]);
          await tab.page.evaluate(() => window.quarvellRelease());
          const events = await tab.waitForEvent("converted", 1);
          const got = await download;
          await tab.page.evaluate(() => { window.quarvellStopTicks = true; });
          assert.ok(got.bytes.equals(expected.bytes), "other bytes");
          const reads = [0];
          for (let read = part; read < size; read += part) reads.push(read);
          reads.push(size);
          assert.deepEqual(eventsNamed(events, "progress").map((e) => e.detail), reads.map((read) => ({ read, size })));
          const ticks = await tab.page.evaluate(() => window.quarvellTicksAt);
          assert.ok(ticks.at(-1) > ticks.at(-2), `no task of the page ran while the worker converted: ${ticks}`);
          assert.equal((await progress()).shown, false);
        });
        fs.rmSync(file);
      });

    describe("the banner", () => {
      const times = (events, name) => eventsNamed(events, name).map((e) => e.time);

      test("shows after a conversion and hides 2000 ms later by the page's clock", perCase, async () => {
        await open(async (tab) => {
          assert.equal(await tab.page.$eval("#banner", (b) => b.hidden), true);
          await convertInPage(tab, blink, { encode: false, by: "picker" });
          const banner = await tab.page.$eval("#banner", (b) => ({ hidden: b.hidden, text: b.textContent }));
          const events = await tab.waitForEvent("banner-hidden", 1);
          assert.deepEqual(banner, { hidden: false, text: "File Conversion Complete" });
          const [shown] = times(events, "banner-shown");
          const [hidden] = times(events, "banner-hidden");
          // Time stamps are coarsened, to 0.1 ms in Chromium and 1 ms in Firefox.
          assert.ok(hidden - shown >= 1999, `hidden ${hidden - shown} ms after it was shown`);
          assert.equal(await tab.page.$eval("#banner", (b) => b.hidden), true);
        });
      });

      test("a second conversion while it shows does not make it stay longer", perCase, async () => {
        await open(async (tab) => {
          await convertInPage(tab, blink, { encode: false, by: "picker" });
          // A second's gap by the page's own timer, so that only a hide that is a
          // second late could pass for the first one's.
          await tab.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1000)));
          await convertInPage(tab, blink, { encode: true, by: "drop" });
          const events = await tab.waitForEvent("banner-hidden", 1);
          const [first, second] = times(events, "banner-shown");
          const hidden = times(events, "banner-hidden");
          assert.equal(hidden.length, 1);
          assert.ok(hidden[0] - first >= 1999);
          assert.ok(hidden[0] - second < 2000, `hidden ${hidden[0] - second} ms after the second`);
        });
      });
    });

    describe("layout", () => {
      // The narrowest phone, a common one, and a large screen.
      const views = [
        { width: 320, height: 568, phone: true },
        { width: 390, height: 844, phone: true, picture: true },
        { width: 1920, height: 1080, phone: false, picture: true },
      ];
      for (const colorScheme of ["light", "dark"]) {
        test(`${colorScheme}: no sideways scrolling, controls and box in view, readable, pictures taken`,
          perCase, async () => {
            const schemed = colorScheme === "light" ? browser : await launchBrowser(kind, { colorScheme });
            try {
              for (const view of views) {
                await withPage(schemed, async (tab) => {
                  const where = `${view.width}x${view.height}`;
                  await tab.page.setViewport({ width: view.width, height: view.height });
                  const download = tab.nextDownload();
                  await tab.drop([hexFile("overflow.hex", overflowing)]);
                  await tab.waitForEvent("message", 1);
                  await download;
                  const withBox = await tab.page.evaluate(measureLayout);
                  assert.equal(withBox.dark, colorScheme === "dark", "the scheme");
                  assert.ok(inside(withBox.box, withBox.view), `${where}: the box ${JSON.stringify(withBox.box)}`);
                  assert.ok(withBox.ok.width >= 44 && withBox.ok.height >= 44, `${where}: OK is small`);
                  assertReadable(withBox, view);
                  const name = `${kind}-${where}-${colorScheme}`;
                  if (view.picture) await tab.page.screenshot({ path: path.join(screenshots, `${name}-box.png`) });
                  await tab.readDialogs(1);
                  await tab.page.mouse.move(0, 0);
                  const layout = await tab.page.evaluate(measureLayout);
                  assert.ok(layout.scrollWidth <= layout.clientWidth,
                    `${where}: ${layout.scrollWidth} px wide in ${layout.clientWidth}: ${layout.overflowing}`);
                  assert.deepEqual(layout.overflowing, [], `${where}: past the right edge`);
                  for (const id of ["convert", "encode-box", "drop-zone"]) {
                    assert.ok(inside(layout.controls[id], layout.view), `${where}: ${id} out of view`);
                  }
                  for (const id of ["convert", "encode-box", "download-again"]) {
                    const { width, height } = layout.controls[id];
                    assert.ok(width >= 44 && height >= 44, `${where}: ${id} is ${width}x${height}`);
                  }
                  assertReadable(layout, view);
                  // Tab goes as the page is read: right along a line, or down.
                  const order = [layout.controls.convert, layout.controls["encode-box"],
                    layout.controls["download-again"]];
                  for (let i = 1; i < order.length; i++) {
                    const [a, b] = [order[i - 1], order[i]];
                    assert.ok(b.top >= a.bottom - 0.5 || (b.left >= a.right - 0.5 && b.top < a.bottom),
                      `${where}: Tab stop ${i + 1} is drawn before stop ${i}`);
                  }
                  if (view.picture) {
                    const picture = path.join(screenshots, `${name}.png`);
                    await tab.page.screenshot({ path: picture });
                    assert.deepEqual(pngSize(picture), { width: view.width, height: view.height });
                  }
                });
              }
            } finally {
              if (schemed !== browser) await schemed.close();
            }
          });
      }

      // Chromium alone is told of a touch screen here.
      test("the drop hint shows with a mouse and not on a touch screen alone", perCase, async () => {
        await open(async (tab) => {
          const shown = () => tab.page.$eval("#drop-zone", (zone) => zone.getClientRects().length > 0);
          assert.equal(await shown(), true);
          if (kind !== "chromium") return;
          await tab.page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
          assert.equal(await shown(), false);
        });
      });
    });

    describe("keyboard and screen reader", () => {
      const focused = (tab) => tab.page.evaluate(() => document.activeElement.id);

      test("Tab reaches Convert, Encode Output, then Download again; Space ticks; Enter presses Convert",
        perCase, async () => {
          await open(async (tab) => {
            await tab.page.keyboard.press("Tab");
            assert.equal(await focused(tab), "convert");
            await tab.page.keyboard.press("Tab");
            assert.equal(await focused(tab), "encode");
            await tab.page.keyboard.press(" ");
            await tab.page.keyboard.press("Enter");
            assert.equal(await tab.page.$eval("#encode", (box) => box.checked), true);
            await tab.page.keyboard.down("Shift");
            await tab.page.keyboard.press("Tab");
            await tab.page.keyboard.up("Shift");
            assert.equal(await focused(tab), "convert");
            const download = tab.nextDownload();
            await tab.pick([blink], () => tab.page.keyboard.press("Enter"));
            assert.ok((await download).bytes.equals(cliConversion(blink, true).bytes));
            await tab.waitForEvent("converted", 1);
            assert.equal(await focused(tab), "convert");
            await tab.page.keyboard.press("Tab");
            await tab.page.keyboard.press("Tab");
            assert.equal(await focused(tab), "download-again");
          });
        });

      test("Space presses Convert; the box gives the focus back", perCase, async () => {
        await open(async (tab) => {
          await tab.page.keyboard.press("Tab");
          await tab.pick(null, () => tab.page.keyboard.press(" "));
          await tab.readDialogs(1);
          assert.equal(await focused(tab), "convert");
        });
      });

      // WebDriver BiDi gives no accessibility tree.
      test("names and roles, of the page, the map and a box", { ...perCase, skip: kind !== "chromium" },
        async () => {
          await open(async (tab) => {
            const snapshot = async () => {
              const tree = await tab.page.accessibility.snapshot({ interestingOnly: true });
              const nodes = [];
              const walk = (node) => {
                nodes.push({ role: node.role, name: node.name, description: node.description });
                for (const child of node.children || []) walk(child);
              };
              walk(tree);
              return { tree, has: (role, name) => nodes.find((n) => n.role === role && n.name === name) };
            };
            const { tree, has } = await snapshot();
            assert.equal(tree.name, "Quarvell");
            assert.ok(has("button", "Convert"));
            assert.match(has("button", "Convert").description,
              /^Converts the Intel Hex-32 output from MPLAB ASM30\/LINK30 into a binary file as expected by the Morvane and Tessik/);
            assert.ok(has("checkbox", "Encode Output"));
            assert.ok(has("heading", "Last conversion"));
            await convertInPage(tab, blink, { encode: false, by: "drop" });
            const converted = await snapshot();
            assert.match(converted.has("image", "Map of the image").description,
              /^The image's extent, program addresses 0x000000 to 0x00FF52\. Its use: 264 of 32,682 words, 0\.8 %, ends at 0x00020E\. In the image: 0x000000 to /);
            assert.ok(converted.has("button", "Download blink.bin again"));
            // A box shuts the page behind it off from the reader, as it is modal.
            await tab.pick(null);
            await tab.waitForEvent("message", 1);
            const box = await snapshot();
            assert.equal(box.has("alertdialog", "Warning").description, "Must select input file");
            assert.equal(box.has("button", "Convert"), undefined);
          });
        });
    });

    // Firefox's network cannot be switched off through WebDriver BiDi.
    test(`opened from disk${kind === "chromium" ? " with the network off" : ""}: nothing requested, nothing refused`,
      perCase, async () => {
        await open(async (tab) => {
          const got = await convertInPage(tab, hexFile("no-data.hex", ["x", endOfFile]), { encode: true, by: "picker" });
          assert.equal(got.boxes.length, 1);
          assert.ok(pageUrl.startsWith("file://"));
          assert.deepEqual(tab.requests.filter((url) => url !== pageUrl && !/^(data|blob):/.test(url)), []);
          assert.deepEqual(tab.console, []);
        }, { offline: kind === "chromium" });
      });
  });
}

test("the page holds its module: one file, no script or style from elsewhere", () => {
  const page = fs.readFileSync(fileURLToPath(pageUrl), "utf8");
  assert.doesNotMatch(page, /<script[^>]+src=|<link[^>]+rel="?stylesheet|\.wasm["']/);
  assert.match(page, /data:application\/octet-stream;base64,AGFzbQ/);
});
