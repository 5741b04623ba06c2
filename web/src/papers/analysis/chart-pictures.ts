// The analysis charts as PNG pictures for the Word document: drawn as SVG without a page, then
// painted onto a canvas at twice their size so that they stay sharp in print.
import type { ChartPicture } from "./analysis-document";
import { chartSvg } from "./chart-render";
import type { ChartSpec } from "./chart-spec";

const WIDTH = 640;
const SCALE = 2;

function loadImage(address: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("图表无法转为图片"));
    image.src = address;
  });
}

async function svgToPng(svg: string, width: number, height: number): Promise<Uint8Array> {
  const image = await loadImage(`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`);
  const canvas = document.createElement("canvas");
  canvas.width = width * SCALE;
  canvas.height = height * SCALE;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("图表无法转为图片");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!blob) throw new Error("图表无法转为图片");
  return new Uint8Array(await blob.arrayBuffer());
}

/** Every chart with something to show, in order. */
export async function chartPictures(specs: readonly ChartSpec[]): Promise<ChartPicture[]> {
  const pictures: ChartPicture[] = [];
  for (const spec of specs) {
    if (spec.data.length === 0) continue;
    const { svg, width, height } = chartSvg(spec, WIDTH);
    pictures.push({
      title: spec.title,
      description: spec.description,
      png: await svgToPng(svg, width, height),
      width,
      height,
    });
  }
  return pictures;
}
