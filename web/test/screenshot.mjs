// Takes the page's picture as headless Chromium shows it, the banner up, as
// after a conversion. Usage: node screenshot.mjs OUT.png
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, withPage } from "./harness.mjs";

const out = process.argv[2];
if (!out) throw new Error("usage: node screenshot.mjs OUT.png");
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const browser = await launchBrowser();
try {
  await withPage(browser, async (tab) => {
    await tab.page.setViewport({ width: 640, height: 400 });
    const download = tab.nextDownload();
    await tab.drop([path.join(root, "examples/blink.hex")]);
    await download;
    await tab.page.mouse.move(0, 0);
    const box = await (await tab.page.$("#page")).boundingBox();
    const margin = 12;
    await tab.page.screenshot({
      path: out,
      clip: {
        x: box.x - margin, y: box.y - margin,
        width: box.width + 2 * margin, height: box.height + 2 * margin,
      },
    });
  });
} finally {
  await browser.close();
}
console.log(`The page's picture in ${out}`);
