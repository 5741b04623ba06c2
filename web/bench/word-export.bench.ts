// Word export figures: the plain document of a 200-question paper, and the rich one with 300
// formulas and 20 pictures fetched from a real varnel-server, each built and packed to bytes.
import { type RunningServer, serverBinary, signIn, startServer } from "@varnel/test-support/varnel-server";
import { Packer } from "docx";
import { afterAll, beforeAll, describe, it } from "vitest";
import { docxParts } from "@/papers/export/fixtures/docx-reader";
import { solidPng } from "@/papers/export/fixtures/png";
import { buildPaperDocument } from "@/papers/export/paper-document";
import { generatedPaper } from "./generated-material";
import { measure } from "./measure";

let server: RunningServer;
let token: string;

/**
 * Fetch, sent once more when it fails before any answer: the server closes keep-alive connections
 * left idle between two benches, and the first request on such a connection fails to be written.
 */
const fetchOnFreshConnection: typeof fetch = async (input, init) => {
  try {
    return await fetch(input, init);
  } catch {
    return await fetch(input, init);
  }
};

/** Stores a picture the way the editor does and answers its address. */
async function upload(png: Uint8Array): Promise<string> {
  const form = new FormData();
  form.append("file", new Blob([new Uint8Array(png)], { type: "image/png" }), "picture.png");
  const response = await fetchOnFreshConnection(`${server.url}/api/media/upload`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}` },
    body: form,
  });
  const body = (await response.json()) as { url?: unknown };
  if (!response.ok || typeof body.url !== "string")
    throw new Error(`upload failed with HTTP ${response.status}`);
  return body.url;
}

const packed = async (build: ReturnType<typeof buildPaperDocument>) =>
  new Uint8Array(await Packer.toBuffer(await build));

const size = (bytes: Uint8Array) => `${(bytes.length / 1024).toFixed(0)} KiB`;

beforeAll(async () => {
  server = await startServer();
  token = await signIn(server.url);
  const sanitized = serverBinary.includes("/build/debug/");
  console.log(
    `pictures served by ${serverBinary}${sanitized ? " (the sanitizer build, slower than a release build)" : ""}`,
  );
});

afterAll(async () => {
  await server?.stop();
});

describe("Word export", () => {
  it("the plain document of a 200-question paper", async () => {
    const paper = generatedPaper({ questions: 200, formulas: 0, pictures: [] });
    let bytes = new Uint8Array();
    await measure(
      "plain Word document, 200 questions: build and pack",
      { runs: 10, warmup: 2 },
      async () => {
        bytes = await packed(buildPaperDocument(paper, { kind: "plain" }));
        return bytes;
      },
      (file) => {
        if (file.length === 0) throw new Error("empty plain document");
      },
    );
    console.log(`plain Word document, 200 questions: ${size(bytes)}`);
  });

  it("the rich document of a 200-question paper with 300 formulas and 20 pictures", async () => {
    const pictures: string[] = [];
    for (let i = 0; i < 20; i++)
      pictures.push(await upload(solidPng(320 + 20 * i, 160 + 10 * i, [10 * i, 120, 255 - 10 * i])));
    const paper = generatedPaper({ questions: 200, formulas: 300, pictures });
    const options = {
      kind: "rich",
      pictures: { baseUrl: server.url, token, fetch: fetchOnFreshConnection },
    } as const;
    let bytes = new Uint8Array();
    await measure(
      "rich Word document, 200 questions, 300 formulas, 20 pictures from varnel-server: build and pack",
      { runs: 5, warmup: 1 },
      async () => {
        bytes = await packed(buildPaperDocument(paper, options));
        return bytes;
      },
      (file) => {
        const parts = docxParts(file);
        const pictures = Object.keys(parts).filter((name) => name.startsWith("word/media/")).length;
        const formulas = (parts["word/document.xml"]?.match(/<m:oMath[\s>]/g) ?? []).length;
        if (pictures !== 20 || formulas !== 300)
          throw new Error(
            `rich document holds ${pictures} pictures and ${formulas} formulas, not 20 and 300`,
          );
      },
    );
    console.log(`rich Word document, 200 questions, 300 formulas, 20 pictures: ${size(bytes)}`);
  });
});
