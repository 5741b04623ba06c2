// Measures the time from opening an address to the signed-in frame in Chromium, against a
// running varnel-server that serves the built interface. Prints figures; asserts nothing.
//   node e2e/tests/browser/startup-timing.mjs http://127.0.0.1:3000 <user> <password> [runs]
import { chromium } from "playwright-core";

const [base, user, password, runsText = "5"] = process.argv.slice(2);
if (!base || !user || !password) {
  console.error("usage: startup-timing.mjs <server address> <user> <password> [runs]");
  process.exit(2);
}
const runs = Number(runsText);

const response = await fetch(`${base}/api/auth/sign-in/username`, {
  method: "POST",
  headers: { "content-type": "application/json" },
  body: JSON.stringify({ username: user, password }),
});
const { token } = await response.json();
if (!token) throw new Error(`sign-in failed with HTTP ${response.status}`);

const browser = await chromium.launch({
  executablePath: process.env.VARNEL_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});

async function openToFrame(page) {
  const started = performance.now();
  await page.goto(`${base}/dashboard`);
  await page.getByRole("complementary", { name: "侧边栏" }).waitFor();
  return performance.now() - started;
}

const cold = [];
const warm = [];
for (let run = 0; run < runs; run++) {
  const context = await browser.newContext();
  await context.addInitScript(
    ([address, stored]) => {
      localStorage.setItem("varnel.desktop.baseUrl", address);
      sessionStorage.setItem("varnel.desktop.sessionToken", stored);
    },
    [base, token],
  );
  const page = await context.newPage();
  cold.push(await openToFrame(page)); // empty HTTP cache
  warm.push(await openToFrame(page)); // scripts and styles cached
  await context.close();
}
await browser.close();

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`open address → signed-in frame, median of ${runs}:`);
console.log(`  cold cache: ${median(cold).toFixed(0)} ms  (${cold.map((v) => v.toFixed(0)).join(", ")})`);
console.log(`  warm cache: ${median(warm).toFixed(0)} ms  (${warm.map((v) => v.toFixed(0)).join(", ")})`);
