// Takes the page's picture as headless Chromium shows it on a screen of
// 1024 x 720, the banner up and the result beside the controls, as after a
// conversion. Usage: node screenshot.mjs OUT.png
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, withPage } from "./harness.mjs";

const out = process.argv[2];
if (!out) throw new Error("usage: node screenshot.mjs OUT.png");
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const browser = await launchBrowser();
try {
  await withPage(browser, async (tab) => {
    await tab.page.setViewport({ width: 1024, height: 720 });
    const download = tab.nextDownload();
    await tab.drop([path.join(root, "examples/blink.hex")]);
    await download;
    await tab.page.mouse.move(0, 0);
    const box = await (await tab.page.$("#page")).boundingBox();
    await tab.page.screenshot({ path: out, clip: { x: 0, y: 0, width: 1024, height: box.y + box.height } });
  });
} finally {
  await browser.close();
}
console.log(`The page's picture in ${out}`);
