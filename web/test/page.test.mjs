// The page in headless Chromium, opened from disk: the image bytes against
// quarvell-cli's, the name of the download, the Warning and error boxes, the
// banner, the keyboard and the screen reader's names, and no request.
//
// Settings beside the harness's: QUARVELL_CLI, the quarvell-cli to compare
// with (required); QUARVELL_HEX_FILES, folders of more hex files to compare
// on, separated by ':' (toolchain output kept outside the repository).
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
const perCase = { timeout: 60_000 };

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const work = fs.mkdtempSync(path.join(os.tmpdir(), "quarvell-page-test-"));
after(() => fs.rmSync(work, { recursive: true, force: true }));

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

// quarvell-cli's image of a file and its warnings.
function cliConversion(input, encode) {
  const output = path.join(work, "cli.bin");
  const args = ["convert", ...(encode ? ["--encode"] : []), input, output];
  const run = spawnSync(cli, args, { encoding: "utf8" });
  assert.equal(run.status, 0, `${cli} ${args.join(" ")}: ${run.stderr}`);
  const warnings = run.stderr.split("\n").filter((line) => line.includes(": warning: "));
  return { bytes: fs.readFileSync(output), warnings };
}

// Converts one file by picker or drop and closes the box that may follow;
// gives the download, the warnings' text and the boxes shown.
async function convertInPage(tab, file, { encode, by }) {
  await tab.setEncode(encode);
  const shown = (await tab.events()).filter((e) => e.name === "message").length;
  const converted = (await tab.events()).filter((e) => e.name === "converted").length;
  const download = tab.nextDownload();
  if (by === "picker") await tab.pick([file]);
  else await tab.drop([file]);
  const events = await tab.waitForEvent("converted", converted + 1);
  const { warnings } = events.filter((e) => e.name === "converted").at(-1).detail;
  const boxes = await tab.readDialogs(warnings ? 1 : 0, shown);
  return { ...(await download), warnings, boxes };
}

function hexFilesToCompare() {
  const files = [path.join(root, "examples/blink.hex")];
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

describe("the image is quarvell-cli's, plain and encoded, picked and dropped", () => {
  for (const file of hexFilesToCompare()) {
    test(path.relative(root, file).startsWith("..") ? path.basename(file) : path.relative(root, file),
      perCase, async () => {
        const expected = [cliConversion(file, false), cliConversion(file, true)];
        await withPage(browser, async (tab) => {
          for (const by of ["picker", "drop"]) {
            for (const encode of [false, true]) {
              const got = await convertInPage(tab, file, { encode, by });
              const want = expected[encode ? 1 : 0];
              assert.ok(got.bytes.equals(want.bytes), `${by}, ${encode ? "encoded" : "plain"}: other bytes`);
              assert.equal(got.name, path.basename(file).slice(0, -3) + "bin");
              // A paragraph for each of the command's warnings, in one box.
              const paragraphs = got.warnings ? got.warnings.split("\n\n") : [];
              assert.equal(paragraphs.length, want.warnings.length, `warnings: ${want.warnings}`);
              assert.deepEqual(got.boxes.map((b) => b.text), got.warnings ? [got.warnings] : []);
            }
          }
        });
      });
  }
});

describe("warnings", () => {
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
  const cases = [
    ["a program that does not fit", "overflow.hex", overflowing, [leftOut]],
    ["nothing for the image", "no-data.hex", ["not a hex file", endOfFile], [noProgram]],
    ["two warnings", "both.hex", overflowing.filter((_, i) => i !== 1), [leftOut, noProgram]],
  ];
  for (const [what, name, lines, texts] of cases) {
    test(`${what}: one Warning box, a paragraph each, after the banner, the image downloaded`,
      perCase, async () => {
      const file = hexFile(name, lines);
      await withPage(browser, async (tab) => {
        const got = await convertInPage(tab, file, { encode: false, by: "drop" });
        assert.deepEqual(got.boxes,
          [{ kind: "warning", caption: "Warning", text: texts.join("\n\n"), focused: "OK" }]);
        assert.ok(got.bytes.equals(cliConversion(file, false).bytes));
        const order = (await tab.events()).map((e) => e.name);
        assert.deepEqual(order.slice(0, 2), ["banner-shown", "converted"]);
      });
    });
  }
});

describe("errors", () => {
  test("a cancelled picker: the window's warning, and nothing downloaded", perCase, async () => {
    await withPage(browser, async (tab) => {
      await tab.pick(null);
      assert.deepEqual(await tab.readDialogs(1), [
        { kind: "warning", caption: "Warning", text: "Must select input file", focused: "OK" },
      ]);
      assert.deepEqual((await tab.events()).map((e) => e.name), ["message"]);
    });
  });

  // Sparse: larger than the module's memory can be, and more than 4 GiB,
  // which a 32-bit size would wrap into a small one.
  for (const size of [3 * 2 ** 30, 5 * 2 ** 30]) {
    test(`an input of ${size / 2 ** 30} GiB: Out of memory., then the next converts`, perCase, async () => {
      const big = path.join(work, `big-${size}.hex`);
      fs.closeSync(fs.openSync(big, "w"));
      fs.truncateSync(big, size);
      await withPage(browser, async (tab) => {
        await tab.drop([big]);
        assert.deepEqual(await tab.readDialogs(1), [
          { kind: "error", caption: "Quarvell", text: "Out of memory.", focused: "OK" },
        ]);
        const got = await convertInPage(tab, path.join(root, "examples/blink.hex"), { encode: false, by: "picker" });
        assert.ok(got.bytes.equals(cliConversion(path.join(root, "examples/blink.hex"), false).bytes));
      });
    });
  }

  // The browser refuses to read a file changed since it was chosen, as it
  // does one that it may not read: the page reads it only once the test has
  // changed it.
  test("a file changed since it was chosen: File access denied.", perCase, async () => {
    const file = hexFile("changed.hex", [record(0, 0, words(4)), endOfFile]);
    await withPage(browser, async (tab) => {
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
    });
  });

  // As a file deleted since it was chosen: the browser cannot find it.
  test("a folder given to the picker: File not found.", perCase, async () => {
    await withPage(browser, async (tab) => {
      await tab.pick([work]);
      assert.deepEqual(await tab.readDialogs(1), [
        { kind: "error", caption: "Quarvell", text: "File not found.", focused: "OK" },
      ]);
      assert.ok(!(await tab.events()).some((e) => e.name === "converted"));
    });
  });

  test("a drop of two files or of a folder is ignored, as the window ignores it", perCase, async () => {
    const blink = path.join(root, "examples/blink.hex");
    await withPage(browser, async (tab) => {
      await tab.drop([blink, blink]);
      await tab.drop([work]);
      const got = await convertInPage(tab, blink, { encode: false, by: "drop" });
      assert.equal(got.name, "blink.bin");
      assert.deepEqual((await tab.events()).map((e) => e.name), ["banner-shown", "converted"]);
    });
  });
});

// The page reads a file in parts of 16 MiB into the module's memory. A file
// of three parts, every one of them holding records of the image, and one
// record across each boundary between parts; long comment lines between the
// records, which the reader skips.
function hexOfParts(name) {
  const part = 2 ** 24;
  const length = 2.5 * part;
  const records = [];
  for (let word = 0; word < 32680; word += 4) {
    const data = Array.from({ length: 16 }, (_, i) => (i % 4 === 3 ? 0 : (word * 7 + i * 13) & 0xff));
    const byteAddress = 2 * word * 2;
    if (byteAddress % 0x10000 === 0) records.push(upper(byteAddress >> 16));
    records.push(record(0, byteAddress & 0xffff, data));
  }
  const commentLength = Math.floor(length / records.length) - 50;
  const lines = [];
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
    lines.push(";" + "#".repeat(comment - 1), line);
    offset += comment + 2 + line.length + 2;
  }
  const file = hexFile(name, [...lines, endOfFile]);
  assert.ok(fs.statSync(file).size > 2 * part, "fewer than three parts");
  return file;
}

test("an input of several 16 MiB parts converts as quarvell-cli converts it", perCase, async () => {
  const file = hexOfParts("parts.hex");
  const expected = cliConversion(file, false);
  assert.deepEqual(expected.warnings, []);
  await withPage(browser, async (tab) => {
    const got = await convertInPage(tab, file, { encode: false, by: "picker" });
    assert.ok(got.bytes.equals(expected.bytes), "other bytes");
    assert.equal(got.warnings, "");
  });
  fs.rmSync(file);
});

describe("the banner", () => {
  const blink = path.join(root, "examples/blink.hex");
  const times = (events, name) => events.filter((e) => e.name === name).map((e) => e.time);

  test("shows after a conversion and hides 2000 ms later by the page's clock", perCase, async () => {
    await withPage(browser, async (tab) => {
      assert.equal(await tab.page.$eval("#banner", (b) => b.hidden), true);
      await convertInPage(tab, blink, { encode: false, by: "picker" });
      const banner = await tab.page.$eval("#banner", (b) => ({ hidden: b.hidden, text: b.textContent }));
      const events = await tab.waitForEvent("banner-hidden", 1);
      assert.deepEqual(banner, { hidden: false, text: "File Conversion Complete" });
      const [shown] = times(events, "banner-shown");
      const [hidden] = times(events, "banner-hidden");
      // Time stamps are coarsened to 0.1 ms.
      assert.ok(hidden - shown >= 1999.8, `hidden ${hidden - shown} ms after it was shown`);
      assert.equal(await tab.page.$eval("#banner", (b) => b.hidden), true);
    });
  });

  test("a second conversion while it shows does not make it stay longer", perCase, async () => {
    await withPage(browser, async (tab) => {
      await convertInPage(tab, blink, { encode: false, by: "picker" });
      // A second's gap by the page's own timer, so that only a hide that is a
      // second late could pass for the first one's.
      await tab.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1000)));
      await convertInPage(tab, blink, { encode: true, by: "drop" });
      const events = await tab.waitForEvent("banner-hidden", 1);
      const [first, second] = times(events, "banner-shown");
      const hidden = times(events, "banner-hidden");
      assert.equal(hidden.length, 1);
      assert.ok(hidden[0] - first >= 1999.8);
      assert.ok(hidden[0] - second < 2000, `hidden ${hidden[0] - second} ms after the second`);
    });
  });
});

describe("keyboard and screen reader", () => {
  test("Tab reaches Convert, then Encode Output; Space ticks; Enter and Space press Convert", perCase,
    async () => {
      await withPage(browser, async (tab) => {
        const focused = () => tab.page.evaluate(() => document.activeElement.id);
        await tab.page.keyboard.press("Tab");
        assert.equal(await focused(), "convert");
        await tab.page.keyboard.press("Tab");
        assert.equal(await focused(), "encode");
        await tab.page.keyboard.press("Space");
        await tab.page.keyboard.press("Enter");
        assert.equal(await tab.page.$eval("#encode", (box) => box.checked), true);
        await tab.page.keyboard.down("Shift");
        await tab.page.keyboard.press("Tab");
        await tab.page.keyboard.up("Shift");
        assert.equal(await focused(), "convert");
        const blink = path.join(root, "examples/blink.hex");
        const download = tab.nextDownload();
        await tab.pick([blink], () => tab.page.keyboard.press("Enter"));
        assert.ok((await download).bytes.equals(cliConversion(blink, true).bytes));
        await tab.pick(null, () => tab.page.keyboard.press("Space"));
        await tab.readDialogs(1);
        // The box gives the focus back.
        assert.equal(await focused(), "convert");
      });
    });

  test("names and roles, of the page and of a box", perCase, async () => {
    await withPage(browser, async (tab) => {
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
      // A box shuts the page behind it off from the reader, as it is modal.
      await tab.pick(null);
      await tab.waitForEvent("message", 1);
      const box = await snapshot();
      assert.equal(box.has("alertdialog", "Warning").description, "Must select input file");
      assert.equal(box.has("button", "Convert"), undefined);
    });
  });
});

test("opened from disk with the network off: nothing requested, nothing refused", perCase, async () => {
  await withPage(browser, async (tab) => {
    const got = await convertInPage(tab, hexFile("no-data.hex", ["x", endOfFile]), { encode: true, by: "picker" });
    assert.equal(got.boxes.length, 1);
    assert.ok(pageUrl.startsWith("file://"));
    assert.deepEqual(tab.requests.filter((url) => url !== pageUrl && !url.startsWith("data:")), []);
    assert.deepEqual(tab.console, []);
  }, { offline: true });
});

test("the page holds its module: one file, no script or style from elsewhere", () => {
  const page = fs.readFileSync(fileURLToPath(pageUrl), "utf8");
  assert.doesNotMatch(page, /<script[^>]+src=|<link[^>]+rel="?stylesheet|\.wasm["']/);
  assert.match(page, /data:application\/octet-stream;base64,AGFzbQ/);
});
