// Figures of the web build for the budgets (a measurement, not a test):
// page load to first frame, the download size, and the CPU an idle page
// uses, side by side with a plain text page showing an 80 x 25 screen whose
// clock changes each second (its rows as text, only the clock's text
// changed) and with a blank page.  Run after scripts/web.sh --build-only:
//   node tests/browser/measure.mjs [LOADS] [IDLE_SECONDS]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { SITE, launchBrowser, newContext, openPage, serveSite } from './support.mjs';

const loads = Number(process.argv[2] || 10);
const idleSeconds = Number(process.argv[3] || 60);
const TICKS_PER_SECOND = 100;  // USER_HZ of /proc/PID/stat

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// CPU ticks (user + system) of this process's descendants: the browser and
// all its helper processes.
function descendantTicks() {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // the process has gone
    }
  }
  let total = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
      if (p === process.pid && pid !== process.pid) {
        total += t;
        break;
      }
    }
  }
  return total;
}

// 80 x 25 characters in rows of text; each second only the clock's five
// characters change, as a terminal page's renderer changes only them.
const TEXT_PAGE = `<!doctype html><html><body style="margin:0;background:#000;color:#aaa">
<pre id="t" style="font:16px/1 monospace;margin:0"></pre><script>
const t = document.getElementById('t');
for (let r = 0; r < 24; r++) t.append(('Row ' + (r + 1) + ' ').padEnd(80, '\\u2591') + '\\n');
t.append(''.padEnd(74, ' '));
const clock = document.createElement('span');
t.append(clock);
function tick() {
  const d = new Date();
  clock.textContent = String(d.getHours()).padStart(2, '0') + (d.getSeconds() % 2 ? ':' : ' ') +
    String(d.getMinutes()).padStart(2, '0');
  setTimeout(tick, 1000 - d.getMilliseconds());
}
tick();
</script></body></html>`;

const site = await serveSite();
const browser = await launchBrowser();
try {
  const firstFrames = [];
  for (let i = 0; i < loads; ++i) {
    const context = await newContext(browser);
    const page = await openPage(context, site.url);
    firstFrames.push(await page.evaluate(() => window.krontvixFirstFrameMs));
    await context.close();
  }
  console.log(`page load to first frame: median ${median(firstFrames).toFixed(0)} ms, ` +
              `min ${Math.min(...firstFrames).toFixed(0)} ms, max ${Math.max(...firstFrames).toFixed(0)} ms ` +
              `(${loads} loads, new profile each)`);

  let raw = 0;
  let gzipped = 0;
  const parts = [];
  for (const name of fs.readdirSync(SITE)) {
    const bytes = fs.readFileSync(path.join(SITE, name));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
    parts.push(`${name} ${bytes.length}`);
  }
  console.log(`download: ${raw} bytes (${gzipped} gzipped): ${parts.join(', ')}`);

  // The same over a blank page, for what the browser costs by itself.
  async function idle(open) {
    const context = await newContext(browser);
    const page = await open(context);
    await page.waitForTimeout(2000);
    const session = await context.newCDPSession(page);
    await session.send('Performance.enable');
    const metric = async (name) =>
      (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
    const taskBefore = await metric('TaskDuration');
    const ticksBefore = descendantTicks();
    await page.waitForTimeout(idleSeconds * 1000);
    const ticksAfter = descendantTicks();
    const taskAfter = await metric('TaskDuration');
    await context.close();
    return {
      mainThread: ((taskAfter - taskBefore) / idleSeconds) * 100,
      processes: ((ticksAfter - ticksBefore) / TICKS_PER_SECOND / idleSeconds) * 100,
    };
  }
  const editor = await idle((context) => openPage(context, site.url));
  const text = await idle(async (context) => {
    const page = await context.newPage();
    await page.setContent(TEXT_PAGE);
    return page;
  });
  const blank = await idle(async (context) => {
    const page = await context.newPage();
    await page.goto('about:blank');
    return page;
  });
  const figures = (f) => `main thread ${f.mainThread.toFixed(3)} %, all browser processes ${f.processes.toFixed(2)} %`;
  console.log(`idle over ${idleSeconds} s, of one core:\n` +
              `  the editing screen: ${figures(editor)}\n` +
              `  a plain text page:  ${figures(text)}\n` +
              `  a blank page:       ${figures(blank)}`);
} finally {
  await browser.close();
  site.server.close();
}
