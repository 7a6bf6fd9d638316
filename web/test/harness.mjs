// Drives the built page in headless Chromium as a user would: the Convert
// button and its file picker, a drop from the desktop, the keyboard, the
// dialogs; and catches the downloads the page starts.
//
// Settings: QUARVELL_PAGE, the built page (required); QUARVELL_CHROMIUM, the
// browser (else chromium, chromium-browser or google-chrome on PATH).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

export const pagePath = process.env.QUARVELL_PAGE;
if (!pagePath || !fs.existsSync(pagePath)) {
  throw new Error(`QUARVELL_PAGE must name the built page (is ${pagePath || "unset"})`);
}
export const pageUrl = pathToFileURL(path.resolve(pagePath)).href;

function findChromium() {
  if (process.env.QUARVELL_CHROMIUM) return process.env.QUARVELL_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("Chromium not found: install it (scripts/setup.sh web) or set QUARVELL_CHROMIUM");
}

// A browser of its own, in a fresh profile, that starts no traffic of its own.
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quarvell-chromium-"));
  const args = [
    "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    protocolTimeout: 60_000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

// What the page tells of its steps, with the page's own time stamps.
function recordPageEvents() {
  window.quarvellEvents = [];
  for (const name of ["converted", "banner-shown", "banner-hidden", "message"]) {
    document.addEventListener(`quarvell-${name}`, (event) => {
      window.quarvellEvents.push({ name, detail: event.detail, time: event.timeStamp });
    });
  }
}

// One page in a browser context of its own, whose downloads go to a folder of
// its own; closed, with the folder, after use.
export async function withPage(browser, use, { offline = false } = {}) {
  const context = await browser.createBrowserContext();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "quarvell-downloads-"));
  const session = await browser.target().createCDPSession();
  try {
    await session.send("Browser.setDownloadBehavior", {
      behavior: "allowAndName", browserContextId: context.id, downloadPath: downloads,
      eventsEnabled: true,
    });
    const page = await context.newPage();
    const requests = [];
    const console = [];
    page.on("request", (request) => requests.push(request.url()));
    page.on("console", (message) => console.push(message.text()));
    page.on("pageerror", (error) => console.push(String(error)));
    if (offline) await page.setOfflineMode(true);
    await page.evaluateOnNewDocument(recordPageEvents);
    await page.goto(pageUrl);
    const client = await page.createCDPSession();
    await client.send("Page.enable");
    await client.send("Page.setInterceptFileChooserDialog", { enabled: true });
    const tab = new Tab(page, client, session, downloads, requests, console);
    await use(tab);
  } finally {
    await session.detach().catch(() => {});
    await context.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  }
}

class Tab {
  constructor(page, client, session, downloads, requests, console) {
    Object.assign(this, { page, client, session, downloads, requests, console });
  }

  // The events the page has told so far.
  events() {
    return this.page.evaluate(() => window.quarvellEvents);
  }

  // Resolves with the events once the page has told one more of that name.
  async waitForEvent(name, count) {
    await this.page.waitForFunction(
      (n, c) => window.quarvellEvents.filter((e) => e.name === n).length >= c, {}, name, count);
    return this.events();
  }

  async setEncode(on) {
    const ticked = await this.page.$eval("#encode", (box) => box.checked);
    if (ticked !== on) await this.page.click("#encode");
  }

  // Presses Convert and answers the file picker with files, or cancels it
  // as the browser does. The picker is caught from the page's start, so that
  // it cannot open before the test is ready for it.
  async pick(files, press = () => this.page.click("#convert")) {
    const opened = new Promise((resolve) => this.client.once("Page.fileChooserOpened", resolve));
    await press();
    const { backendNodeId } = await opened;
    if (files === null) {
      await this.page.$eval("#picker", (picker) => picker.dispatchEvent(new Event("cancel")));
    } else {
      await this.client.send("DOM.setFileInputFiles", { files, backendNodeId });
    }
  }

  // Drops files from outside the page onto its drop zone.
  async drop(files) {
    const box = await (await this.page.$("#drop-zone")).boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    const data = { items: [], files, dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"]) {
      await this.client.send("Input.dispatchDragEvent", { type, x, y, data });
    }
  }

  // Resolves with the name and bytes of the next download the page starts.
  nextDownload() {
    return new Promise((resolve, reject) => {
      let name = null;
      let guid = null;
      const begin = (event) => {
        if (guid !== null) return;
        guid = event.guid;
        name = event.suggestedFilename;
      };
      const progress = (event) => {
        if (event.guid !== guid) return;
        if (event.state === "canceled") reject(new Error(`download of ${name} cancelled`));
        if (event.state !== "completed") return;
        this.session.off("Browser.downloadWillBegin", begin);
        this.session.off("Browser.downloadProgress", progress);
        resolve({ name, bytes: fs.readFileSync(path.join(this.downloads, guid)) });
      };
      this.session.on("Browser.downloadWillBegin", begin);
      this.session.on("Browser.downloadProgress", progress);
    });
  }

  // The next count boxes the page opens after the first seen, each read and
  // closed with Enter.
  async readDialogs(count, seen = 0) {
    const dialogs = [];
    for (let shown = seen + 1; shown <= seen + count; shown++) {
      await this.waitForEvent("message", shown);
      dialogs.push(await this.page.$eval("dialog[open]", (dialog) => ({
        kind: dialog.id,
        caption: dialog.querySelector("h2").textContent,
        text: dialog.querySelector("p").textContent,
        focused: document.activeElement.closest("dialog") === dialog
          ? document.activeElement.textContent : null,
      })));
      await this.page.keyboard.press("Enter");
    }
    await this.page.waitForFunction(() => !document.querySelector("dialog[open]"));
    return dialogs;
  }
}
