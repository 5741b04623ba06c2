// The rich input in Chromium, inside the question editor against a seeded varnel-server: formula
// shortcuts and editing, toolbar state, a word-processor paste whose pictures come from its RTF,
// resizing a picture, moving a block by its handle, and no serious accessibility violation.

import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations } from "../support/browser-suite.js";

const suite = browserSuite();

/** A new question in structured mode; answers its stem input. */
async function openStem(): Promise<{ page: Page; stem: Locator; toolbar: Locator }> {
  const page = await suite.open("/q/questions/new");
  await page.getByRole("button", { name: "结构化" }).click();
  const stem = page.getByRole("textbox", { name: "题干", exact: true });
  await stem.waitFor();
  const toolbar = page.locator("[data-rich-input]").filter({ has: stem }).getByRole("toolbar");
  return { page, stem, toolbar };
}

/** Hands a paste event to an input, the way the clipboard does, with the given formats. */
async function paste(input: Locator, data: Record<string, string>): Promise<void> {
  await input.click();
  await input.evaluate((element, formats) => {
    const transfer = new DataTransfer();
    for (const [format, value] of Object.entries(formats)) transfer.setData(format, value);
    element.dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }),
    );
  }, data);
}

describe("the rich input", () => {
  it("turns $…$ and $$ into formulas, edits them, and removes an inline one left blank", async () => {
    const { page, stem } = await openStem();
    await stem.click();
    await page.keyboard.type("面积 $S=a^2$ 平方米");
    const inline = stem.locator('[data-type="math-inline"]');
    await inline.locator(".katex").waitFor();
    expect(await stem.locator("p").first().innerText()).toMatch(/^面积 /);

    // A click opens the source; emptied and confirmed, the formula goes.
    await inline.getByRole("button").click();
    const field = stem.getByPlaceholder("LaTeX...");
    expect(await field.inputValue()).toBe("S=a^2");
    await field.fill("");
    await field.press("Enter");
    await inline.waitFor({ state: "detached" });

    // "$$ " opens an empty block formula; a broken source shows its error in red, Enter keeps it.
    await stem.click();
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("$$ ");
    const area = stem.getByPlaceholder("输入 LaTeX 公式...");
    await area.waitFor();
    await area.pressSequentially("\\frac{1}{2");
    const error = stem.locator("[data-formula-error]");
    await error.waitFor();
    expect(await error.innerText()).toBe("公式有误：缺少 }（第 11 个字符）");
    await area.press("Shift+Enter");
    await area.pressSequentially("}");
    await error.waitFor({ state: "detached" });
    await area.press("Enter");
    await area.waitFor({ state: "detached" });
    const block = stem.locator('[data-type="math"]');
    await block.locator(".katex-display").waitFor();

    await block.getByRole("button").dblclick();
    expect(await stem.getByPlaceholder("输入 LaTeX 公式...").inputValue()).toBe("\\frac{1}{2\n}");
  });

  it("shows which marks the selection carries and which cannot apply", async () => {
    const { page, stem, toolbar } = await openStem();
    await stem.click();
    await page.keyboard.type("加粗的字");
    await page.keyboard.press("ControlOrMeta+a");
    const bold = toolbar.getByRole("button", { name: "加粗" });
    expect(await bold.getAttribute("aria-pressed")).toBe("false");
    await bold.click();
    await stem.locator("strong", { hasText: "加粗的字" }).waitFor();
    await expect.poll(() => bold.getAttribute("aria-pressed")).toBe("true");
    // Inline code takes no other mark: with it, bold cannot apply.
    await toolbar.getByRole("button", { name: "行内代码" }).click();
    await stem.locator("code").waitFor();
    await expect.poll(() => bold.isDisabled()).toBe(true);
    await toolbar.getByRole("button", { name: "行内代码" }).click();
    await expect.poll(() => bold.isDisabled()).toBe(false);
    await toolbar.getByRole("button", { name: "无序列表" }).click();
    await stem.locator("ul li").waitFor();
    await expect
      .poll(() => toolbar.getByRole("button", { name: "无序列表" }).getAttribute("aria-pressed"))
      .toBe("true");
  });

  it("puts the pictures of a word-processor paste's RTF in place of its local files", async () => {
    const { page, stem } = await openStem();
    // A real PNG, drawn by the browser: the server stores only what decodes as a picture.
    const pngHex = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 48;
      canvas.height = 48;
      const draw = canvas.getContext("2d");
      for (let x = 0; x < 48; x += 1)
        for (let y = 0; y < 48; y += 1) {
          if (!draw) break;
          draw.fillStyle = `rgb(${(x * 37) % 256}, ${(y * 53) % 256}, ${(x * y) % 256})`;
          draw.fillRect(x, y, 1, 1);
        }
      const binary = atob(canvas.toDataURL("image/png").split(",")[1] ?? "");
      return [...binary].map((c) => c.charCodeAt(0).toString(16).padStart(2, "0")).join("");
    });
    expect(pngHex.length).toBeGreaterThan(500);
    const rtf = `{\\rtf1{\\*\\shppict{\\pict\\picw48\\pich48\\pngblip\r\n${pngHex.replace(/(.{128})/g, "$1\r\n")}}}{\\nonshppict{\\pict\\wmetafile8 0100}}}`;
    await paste(stem, {
      "text/plain": "如图，求阴影面积",
      "text/html":
        '<html xmlns:o="urn:schemas-microsoft-com:office:office"><head><style>p{margin:0}</style></head><body>' +
        '<!--StartFragment--><p class="MsoNormal">如图，求阴影面积<img src="file:///C:/Users/a/AppData/clip_image001.png"></p>' +
        '<p class="MsoNormal"><o:p>&nbsp;</o:p></p><p class="MsoNormal"><img src="file:///C:/Users/a/clip_image002.png">' +
        "</p><!--EndFragment--></body></html>",
      "text/rtf": rtf,
    });
    await stem.getByText("如图，求阴影面积").waitFor();
    const stored = stem.locator('img[src*="/api/media/"]');
    await stored.waitFor();
    expect(await stem.locator("img").count()).toBe(1);
    expect(await stem.locator("p").count()).toBe(1);
    const src = (await stored.getAttribute("src")) ?? "";
    const served = await fetch(src.startsWith("/") ? `${suite.server.url}${src}` : src);
    expect(served.status).toBe(200);
    expect(await stored.evaluate((img) => (img as HTMLImageElement).naturalWidth)).toBe(48);
  });

  it("uploads picture files that are pasted or dropped, and inserts them", async () => {
    const { page, stem } = await openStem();
    await stem.click();
    await page.keyboard.type("粘贴与拖入");
    const handOver = (kind: "paste" | "drop") =>
      stem.evaluate(async (element, how) => {
        const canvas = document.createElement("canvas");
        canvas.width = how === "paste" ? 30 : 40;
        canvas.height = 10;
        const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
        if (!blob) throw new Error("no picture drawn");
        const transfer = new DataTransfer();
        transfer.items.add(new File([blob], `${how}.png`, { type: "image/png" }));
        const box = element.getBoundingClientRect();
        const event =
          how === "paste"
            ? new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true })
            : new DragEvent("drop", {
                dataTransfer: transfer,
                clientX: box.left + 40,
                clientY: box.top + 10,
                bubbles: true,
                cancelable: true,
              });
        element.dispatchEvent(event);
      }, kind);
    await handOver("paste");
    await stem.locator('img[src*="/api/media/"]').waitFor();
    await handOver("drop");
    await expect.poll(() => stem.locator('img[src*="/api/media/"]').count()).toBe(2);
    const widths = await stem
      .locator("img")
      .evaluateAll((images) => images.map((image) => (image as HTMLImageElement).naturalWidth).sort());
    expect(widths).toEqual([30, 40]);
    expect(await stem.innerText()).toContain("粘贴与拖入");
  });

  it("resizes a selected picture by its right edge, not below 100 pixels", async () => {
    const { page, stem } = await openStem();
    const png = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 400;
      canvas.height = 100;
      return canvas.toDataURL("image/png");
    });
    await paste(stem, { "text/html": `<p>图</p><img src="${png}">` });
    const picture = stem.locator('img[src*="/api/media/"]');
    await picture.waitFor();
    await picture.click();
    const handle = stem.locator("[data-resize-handle]");
    await handle.waitFor();
    const frame = picture.locator("xpath=..");
    /** Drags the handle by `travel` pixels and answers the picture's width afterwards. */
    const dragHandle = async (travel: number) => {
      const box = await handle.boundingBox();
      if (!box) throw new Error("no resize handle");
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + travel, y, { steps: 4 });
      await page.mouse.up();
      return frame.evaluate((node) => (node as HTMLElement).style.width);
    };
    const startWidth = (await frame.boundingBox())?.width ?? 0;
    expect(await dragHandle(-200)).toBe(`${Math.round(startWidth - 200)}px`);
    await picture.click();
    expect(await dragHandle(-2000)).toBe("100px");
  });

  it("moves a block by the handle beside it", async () => {
    const { page, stem } = await openStem();
    await stem.click();
    await page.keyboard.type("第一段");
    await page.keyboard.press("Enter");
    await page.keyboard.type("第二段");
    await stem.locator("p", { hasText: "第二段" }).hover();
    const handle = page.locator("[data-drag-handle]").filter({ visible: true });
    const from = await handle.boundingBox();
    const to = await stem.locator("p", { hasText: "第一段" }).boundingBox();
    if (!from || !to) throw new Error("no handle or no first block");
    expect(from.width).toBe(20);
    // Grab the handle and drop at the very start of the first block.
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + from.width / 2 + 5, from.y + 5, { steps: 3 });
    await page.mouse.move(to.x + 2, to.y + 2, { steps: 5 });
    await page.mouse.up();
    await expect.poll(() => stem.locator("p").allInnerTexts()).toEqual(["第二段", "第一段"]);
  });

  it("has no serious accessibility violation with formulas open and closed", async () => {
    const { page, stem } = await openStem();
    await stem.click();
    await page.keyboard.type("设 $x$ 满足");
    await page.keyboard.press("Enter");
    await page.keyboard.type("$$ ");
    await stem.getByPlaceholder("输入 LaTeX 公式...").waitFor();
    expect(await seriousViolations(page, { include: "[data-rich-input]" })).toEqual([]);
  });
});
