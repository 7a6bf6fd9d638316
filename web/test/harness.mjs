// Drives the built page in headless Chromium (through its DevTools
// protocol) or Firefox ESR (through WebDriver BiDi) as a user would: the
// Convert button and its file picker, a drop from the desktop, the keyboard,
// the dialogs; and catches the downloads the page starts.
//
// Settings: QUARVELL_PAGE, the built page (required); QUARVELL_CHROMIUM and
// QUARVELL_FIREFOX, the browsers (else chromium, chromium-browser or
// google-chrome, and firefox-esr or firefox, on PATH).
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

const browsers = {
  chromium: { setting: "QUARVELL_CHROMIUM", names: ["chromium", "chromium-browser", "google-chrome"] },
  firefox: { setting: "QUARVELL_FIREFOX", names: ["firefox-esr", "firefox"] },
};

function findBrowser(kind) {
  const { setting, names } = browsers[kind];
  if (process.env[setting]) return process.env[setting];
  for (const name of names) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error(`${kind} not found: install it (scripts/setup.sh web) or set ${setting}`);
}

// A browser of its own, in a fresh profile, that starts no traffic of its
// own, its pages in the colour scheme given.
export async function launchBrowser(kind = "chromium", { colorScheme = "light" } = {}) {
  const browser = kind === "firefox"
    ? await launchFirefox(colorScheme)
    : await launchChromium();
  browser.quarvell = { kind, colorScheme };
  return browser;
}

async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quarvell-chromium-"));
  const args = [
    "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findBrowser("chromium"),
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

// Its profile, which puppeteer makes and removes, already keeps it from
// updates, reports and the like. The colour scheme can only be chosen here.
async function launchFirefox(colorScheme) {
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: findBrowser("firefox"),
    headless: true,
    protocolTimeout: 60_000,
    extraPrefsFirefox: {
      "layout.css.prefers-color-scheme.content-override": colorScheme === "dark" ? 0 : 1,
      // The downloads panel would take the focus from the page.
      "browser.download.alwaysOpenPanel": false,
    },
  });
  await browser.connection.send("session.subscribe", {
    events: ["browsingContext.downloadWillBegin", "browsingContext.downloadEnd"],
  });
  return browser;
}

// What the page tells of its steps, with the page's own time stamps.
function recordPageEvents() {
  window.quarvellEvents = [];
  for (const name of ["progress", "converted", "banner-shown", "banner-hidden", "message", "ignored"]) {
    document.addEventListener(`quarvell-${name}`, (event) => {
      window.quarvellEvents.push({ name, detail: event.detail, time: event.timeStamp });
    });
  }
}

// One page in a browser context of its own, whose downloads go to a folder of
// its own; closed, with the folder, after use. Offline needs Chromium.
export async function withPage(browser, use, { offline = false } = {}) {
  const { kind, colorScheme } = browser.quarvell;
  const context = await browser.createBrowserContext();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "quarvell-downloads-"));
  const session = kind === "chromium" ? await browser.target().createCDPSession() : null;
  try {
    if (session) {
      await session.send("Browser.setDownloadBehavior", {
        behavior: "allowAndName", browserContextId: context.id, downloadPath: downloads,
        eventsEnabled: true,
      });
    } else {
      await browser.connection.send("browser.setDownloadBehavior", {
        downloadBehavior: { type: "allowed", destinationFolder: downloads }, userContexts: [context.id],
      });
    }
    const page = await context.newPage();
    const requests = [];
    const console = [];
    page.on("request", (request) => requests.push(request.url()));
    page.on("console", (message) => console.push(message.text()));
    page.on("pageerror", (error) => console.push(String(error)));
    if (offline) await page.setOfflineMode(true);
    if (kind === "chromium") {
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: colorScheme }]);
    }
    await page.evaluateOnNewDocument(recordPageEvents);
    await page.goto(pageUrl);
    const tab = new (kind === "chromium" ? ChromiumTab : FirefoxTab)(page, browser, session, downloads,
      requests, console);
    await tab.start();
    await use(tab);
  } finally {
    await session?.detach().catch(() => {});
    await context.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  }
}

class Tab {
  constructor(page, browser, session, downloads, requests, console) {
    Object.assign(this, { page, browser, session, downloads, requests, console });
    this.kind = browser.quarvell.kind;
  }

  async start() {}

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

// Drops come from outside the page, as the desktop gives them, folders too;
// downloads are told by the DevTools protocol.
class ChromiumTab extends Tab {
  // The picker is caught from the page's start, so that it cannot open
  // before the test is ready for it.
  async start() {
    this.client = await this.page.createCDPSession();
    await this.client.send("Page.enable");
    await this.client.send("Page.setInterceptFileChooserDialog", { enabled: true });
  }

  // Presses Convert and answers the file picker with files, or cancels it
  // as the browser does.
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

  // The browser drops only where the page's last dragover took the drag,
  // which it learns after the protocol's dragOver has returned: on a busy
  // machine the drop could come first, and be lost. So the drop waits until
  // the page has handled the dragover.
  async drop(files) {
    const box = await (await this.page.$("#drop-zone")).boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    const data = { items: [], files, dragOperationsMask: 1 };
    await this.page.evaluate(() => {
      window.quarvellDragOver = false;
      document.addEventListener("dragover", () => { window.quarvellDragOver = true; }, { once: true });
    });
    for (const type of ["dragEnter", "dragOver"]) {
      await this.client.send("Input.dispatchDragEvent", { type, x, y, data });
    }
    await this.page.waitForFunction(() => window.quarvellDragOver);
    await this.client.send("Input.dispatchDragEvent", { type: "drop", x, y, data });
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
}

// WebDriver BiDi drags nothing from outside the page: a drop is the page's
// own drag events, carrying the files that an input of the test's was given
// (so no folder). Downloads are told by BiDi's events.
class FirefoxTab extends Tab {
  // The picker's event is told to every WebDriver BiDi session from the
  // start. Firefox opens the picker of an input once a page here: the one it
  // opened stays open behind the files the test gives.
  async pick(files, press = () => this.page.click("#convert")) {
    const opened = this.page.waitForFileChooser();
    await press();
    const chooser = await opened;
    if (files === null) await chooser.cancel();
    else await chooser.accept(files);
  }

  async drop(files) {
    const input = await this.page.evaluateHandle(() => {
      const element = document.createElement("input");
      Object.assign(element, { type: "file", multiple: true, hidden: true });
      return document.body.appendChild(element);
    });
    await input.uploadFile(...files);
    await input.evaluate((element) => {
      const transfer = new DataTransfer();
      for (const file of element.files) transfer.items.add(file);
      element.remove();
      for (const type of ["dragenter", "dragover", "drop"]) {
        document.getElementById("drop-zone").dispatchEvent(
          new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }
    });
    await input.dispose();
  }

  // Firefox gives a download another name when the folder has one of that
  // name: the file goes once read, so that the name told is the page's.
  nextDownload() {
    const connection = this.browser.connection;
    const context = this.page.mainFrame()._id;  // its browsing context
    return new Promise((resolve, reject) => {
      let begun = null;
      const begin = (event) => {
        if (event.context === context && begun === null) begun = event;
      };
      const end = (event) => {
        if (begun === null || event.url !== begun.url) return;
        connection.off("browsingContext.downloadWillBegin", begin);
        connection.off("browsingContext.downloadEnd", end);
        if (event.status !== "complete") reject(new Error(`download of ${begun.suggestedFilename} ${event.status}`));
        else {
          const bytes = fs.readFileSync(event.filepath);
          fs.rmSync(event.filepath);
          resolve({ name: begun.suggestedFilename, bytes });
        }
      };
      connection.on("browsingContext.downloadWillBegin", begin);
      connection.on("browsingContext.downloadEnd", end);
    });
  }
}
