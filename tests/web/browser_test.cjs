// The console in a real browser (Debian's chromium through playwright-core), at a phone's and a
// desk's size, as each role: a single tap silences or sounds nothing; an alarm started on one
// client shows on another within a second; a restart of the service is followed without a new
// axe-core finds no critical or serious violation on any page.
// login; an uploaded file rings from a rule; a calendar change is shown as the days it changes
// before it applies; a holiday feed is subscribed and ended; users are managed in the browser.
// Usage: node browser_test.cjs RINGVALE PORT HOME UPLOAD_FILE AXE_SCRIPT FEED_PORT [SCREENSHOT_DIR]
'use strict';
const { chromium } = require('playwright-core');
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');

const [exe, port, home, upload, axeScript, feedPort, shots] = process.argv.slice(2);
const base = 'http://127.0.0.1:' + port;
const password = 'correct horse battery';
const PHONE = { width: 390, height: 844 };
const DESK = { width: 1366, height: 768 };
const PAGES = ['今天', '作息表', '音乐库', '校历', '日志', '校园', '用户'];
let service = null;

function fail(message) {
  console.error('FAIL: ' + message);
  if (service) service.kill('SIGTERM');
  process.exit(1);
}
const started = Date.now();
const step = (what) => console.log(((Date.now() - started) / 1000).toFixed(1) + ' s: ' + what);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(test, what, tenths = 100) {
  for (let i = 0; i < tenths; ++i) {
    if (await test()) return;
    await pause(100);
  }
  fail('never: ' + what);
}

function listening() {
  return new Promise((resolve) => {
    const socket = net.connect(Number(port), '127.0.0.1');
    socket.on('connect', () => { socket.destroy(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
}

async function startService() {
  service = spawn(exe, ['--service', '--web', '127.0.0.1:' + port], { stdio: ['ignore', 'ignore', 'inherit'] });
  await until(listening, 'the service listened');
}
async function stopService() {
  const ended = new Promise((resolve) => service.once('exit', resolve));
  service.kill('SIGTERM');
  await ended;
  service = null;
}

function todaysLog() {
  const file = path.join(home, '日志', new Date().toLocaleDateString('sv') + '.tsv');
  return fs.existsSync(file) ? new TextDecoder('utf-8').decode(fs.readFileSync(file)) : '';
}
async function waitForLog(pattern, tenths = 100) {
  for (let i = 0; i < tenths; ++i) {
    if (pattern.test(todaysLog())) return;
    await pause(100);
  }
  fail('the log never said ' + pattern + ':\n' + todaysLog().slice(-2000));
}
const text = async (page, selector) => (await page.locator(selector).first().textContent()) || '';

async function logIn(browser, user, viewport, pass = password) {
  const context = await browser.newContext({ viewport, locale: 'zh-CN', bypassCSP: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(base + '/');
  await page.fill('input[name=user]', user);
  await page.fill('input[name=password]', pass);
  await page.click('#login button[type=submit]');
  await page.waitForSelector('#app:not([hidden])');
  await page.waitForSelector('#connection.online');
  return { context, page, problems };
}

async function shoot(page, name) {
  if (shots) await page.screenshot({ path: path.join(shots, name + '.png'), fullPage: true });
}

// axe-core on every page: no critical or serious violation.
async function checkAccessibility(page, who) {
  for (const name of PAGES) {
    await page.goto(base + '/#/' + name);
    await page.waitForSelector('#' + { 今天: 'today', 作息表: 'timetables', 音乐库: 'music', 校历: 'calendar', 日志: 'log', 校园: 'campus', 用户: 'users' }[name] + ':not([hidden])');
    await pause(300);
    await page.addScriptTag({ path: axeScript });
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    const bad = result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious');
    if (bad.length) fail(who + ' on ' + name + ': ' + bad.map((v) => v.id + ' (' + v.nodes.map((n) => n.target.join(' ')).join(', ') + ')').join('; '));
  }
}

(async () => {
  await startService();
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--lang=zh-CN'] });
  try {
    step('the service is up');
    // A wrong password is refused in the form, in Chinese.
    {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(base + '/');
      await page.fill('input[name=user]', 'op');
      await page.fill('input[name=password]', 'not the password');
      await page.click('#login button[type=submit]');
      await until(async () => (await text(page, '#loginError')) === '用户名或密码不对', 'a Chinese login error');
      await context.close();
    }

    const op = await logIn(browser, 'op', PHONE);
    const viewer = await logIn(browser, 'viewer', DESK);
    const expected = fs.readFileSync(path.join(home, 'next-bell.txt'), 'utf8').trim();
    await until(async () => (await text(op.page, '#nextTime')) === expected, 'the next bell ' + expected);
    await until(async () => /\d\d:\d\d/.test(await text(op.page, '#countdown')), 'a countdown');
    await shoot(op.page, 'console-phone');
    for (const button of ['#stop', '#alarm', '#lockdown', '#run']) {
      if (await viewer.page.isVisible(button)) fail('a viewer sees ' + button);
    }

    step('A single tap');
    // A single tap on the alarm or lockdown asks first; cancelled, nothing happens.
    await op.page.fill('#alarmFile', path.join(home, 'alarm.wav'));
    for (const button of ['#alarm', '#lockdown', '#run']) {
      await op.page.click(button);
      await op.page.waitForSelector('#confirm[open]');
      await op.page.click('#confirmNo');
      await op.page.waitForSelector('#confirm', { state: 'hidden' });
    }
    await pause(500);
    if (/web op: (alarm|lockdown)|system stopped/.test(todaysLog())) fail('a cancelled act happened:\n' + todaysLog());
    if (fs.existsSync(path.join(home, '停铃.INI')) && fs.readFileSync(path.join(home, '停铃.INI')).includes('=1')) fail('lockdown was set by one tap');

    step('Confirmed');
    // Confirmed, the alarm sounds and the other client shows it within a second.
    await op.page.click('#alarm');
    await op.page.click('#confirmYes');
    const asked = Date.now();
    await viewer.page.waitForSelector('#soundingBanner:not([hidden])', { timeout: 5000 });
    const shown = Date.now() - asked;
    if (shown > 1000) fail('the alarm showed on the second client after ' + shown + ' ms');
    if (!/警报/.test(await text(viewer.page, '#soundingText')) || !/op/.test(await text(viewer.page, '#soundingText'))) fail('the banner says: ' + await text(viewer.page, '#soundingText'));
    await waitForLog(/\tplayed\t.*alarm\.wav.*web op: alarm/);
    await op.page.waitForSelector('#soundingBanner:not([hidden])');
    await shoot(op.page, 'console-alarm');
    await op.page.click('#soundingStop');
    await viewer.page.waitForSelector('#soundingBanner', { state: 'hidden' });

    await op.page.click('#lockdown');
    await op.page.click('#confirmYes');
    await op.page.waitForSelector('#lockdownBanner:not([hidden])');
    await until(async () => (await text(op.page, '#nextTime')) === '全校停铃中', 'the card said lockdown');
    await shoot(op.page, 'console-lockdown');
    await op.page.click('#lockdown');
    await op.page.click('#confirmYes');
    await op.page.waitForSelector('#lockdownBanner', { state: 'hidden' });
    await waitForLog(/lockdown lifted/);

    step('The service restarts');
    // The service restarts with the page open; a lockdown set meanwhile shows within 5 s, no new login.
    const admin = await logIn(browser, 'admin', DESK);
    await stopService();
    await until(async () => /正在重新连接|已断开/.test(await text(op.page, '#connection')), 'the page said it lost the server');
    await startService();
    const csrf = await admin.page.evaluate(() => JSON.parse(sessionStorage.getItem('ringvale')).csrf);
    const set = await admin.context.request.post(base + '/api/lockdown', { headers: { 'X-CSRF-Token': csrf }, data: { on: true } });
    if (!set.ok()) fail('lockdown after the restart: ' + set.status() + ' ' + await set.text());
    const restarted = Date.now();
    await op.page.waitForSelector('#lockdownBanner:not([hidden])', { timeout: 5000 });
    await op.page.waitForSelector('#connection.online', { timeout: 5000 });
    if (await op.page.isVisible('#login')) fail('the restart asked for a new login');
    console.log('after the restart the page showed the lockdown in ' + (Date.now() - restarted) + ' ms');
    await admin.context.request.post(base + '/api/lockdown', { headers: { 'X-CSRF-Token': csrf }, data: { on: false } });
    await op.page.waitForSelector('#lockdownBanner', { state: 'hidden' });

    step('Upload a file');
    // Upload a file, pick it in a rule, and the rule rings it.
    await admin.page.goto(base + '/#/音乐库');
    await admin.page.setInputFiles('#uploadForm input[type=file]', upload);
    await admin.page.click('#uploadForm button[type=submit]');
    await until(async () => /已上传/.test(await text(admin.page, '#uploadForm .error')), 'the upload was taken');
    await admin.page.waitForSelector('#musicFiles article');
    const uploaded = path.join(home, '音乐库', '上课铃.wav');
    if (!fs.existsSync(uploaded)) fail('the upload is not in the library');
    await admin.page.click('#musicFiles article button:has-text("试听")');
    await until(() => admin.page.evaluate(() => { const a = document.querySelector('#musicFiles audio'); return a && a.readyState >= 1 && a.duration > 0; }), 'the upload played in the browser');
    // A typed notice is spoken into the library and can be listened to.
    await admin.page.fill('#speechForm textarea[name=text]', '距离上课还有五分钟，请同学们回到教室。');
    await admin.page.click('#speechForm button[type=submit]');
    await until(async () => /已生成 语音-/.test(await text(admin.page, '#speechForm .error')), 'the notice was spoken');
    await until(() => admin.page.evaluate(() => { const a = document.querySelector('#speechListen'); return a.readyState >= 1 && a.duration > 1; }), 'the notice played in the browser');
    await admin.page.goto(base + '/#/作息表');
    await admin.page.waitForSelector('#rules article');
    const due = new Date(Date.now() + 20000);
    due.setSeconds(0, 0);
    due.setMinutes(due.getMinutes() + 1);
    const dueText = due.toTimeString().slice(0, 8);
    if (due.toLocaleDateString('sv') !== new Date().toLocaleDateString('sv')) fail('too near midnight to ring a bell today');
    await admin.page.fill('#ruleForm input[name=file]', uploaded);
    await admin.page.fill('#ruleForm input[name=times]', dueText);
    for (let d = 0; d < 7; ++d) await admin.page.check('#ruleForm input[name=day' + d + ']');
    await admin.page.click('#ruleForm button[type=submit]');
    await until(async () => /规则已保存/.test(await text(admin.page, '#ruleForm .error')), 'the rule was saved');
    await waitForLog(new RegExp('\\trang\\t' + dueText + '\\t.*上课铃\\.wav'), 1000);

    step('the calendar');
    // A calendar change is shown as the days it changes, then applied; a feed is subscribed and ended.
    const soon = new Date(Date.now() + 7 * 86400000).toLocaleDateString('sv');
    await admin.page.goto(base + '/#/校历');
    await admin.page.waitForSelector('#month button');
    await admin.page.fill('#calendarForm input[name=from]', soon);
    await admin.page.fill('#calendarForm input[name=value]', '校庆');
    await admin.page.click('#calendarForm button[type=submit]');
    await admin.page.waitForSelector('#confirm[open]');
    if (!(await text(admin.page, '#confirmList')).includes(soon)) fail('the preview did not list ' + soon + ': ' + await text(admin.page, '#confirmList'));
    await admin.page.click('#confirmYes');
    await until(async () => /已保存/.test(await text(admin.page, '#calendarForm .error')), 'the entry was saved');
    await until(() => admin.page.evaluate((day) => [...document.querySelectorAll('#month button')].some((b) => b.getAttribute('aria-label').startsWith(day + '：不打铃')), soon), 'the month marked ' + soon);
    const feed = http.createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/calendar' });
      response.end('BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:' +
        new Date(Date.now() + 14 * 86400000).toLocaleDateString('sv').replaceAll('-', '') + '\r\nSUMMARY:运动会\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n');
    }).listen(Number(feedPort), '127.0.0.1');
    await admin.page.fill('#feedForm input[name=url]', 'http://127.0.0.1:' + feedPort + '/private/holidays.ics');
    await admin.page.click('#feedForm button[type=submit]');
    await admin.page.waitForSelector('#confirm[open]');
    if (!/运动会/.test(await text(admin.page, '#confirmList'))) fail('the feed preview said: ' + await text(admin.page, '#confirmList'));
    await admin.page.click('#confirmYes');
    await until(async () => /已订阅/.test(await text(admin.page, '#feedForm .error')), 'the feed was subscribed');
    await shoot(admin.page, 'console-calendar-desk');
    await admin.page.click('#feeds button:has-text("取消订阅")');
    await admin.page.click('#confirmYes');
    await until(async () => /已取消订阅/.test(await text(admin.page, '#feedForm .error')), 'the feed was ended');
    feed.close();
    await waitForLog(/web admin: unsubscribed from holidays/);

    step('An admin adds');
    // An admin adds a user, who logs in; a password changed in the browser ends the other session.
    await admin.page.goto(base + '/#/用户');
    await admin.page.fill('#userForm input[name=name]', 'duty');
    await admin.page.selectOption('#userForm select[name=role]', 'operator');
    await admin.page.fill('#userForm input[name=password]', 'duty password 1');
    await admin.page.click('#userForm button[type=submit]');
    await until(async () => /已添加/.test(await text(admin.page, '#userForm .error')), 'the user was added');
    const phone = await logIn(browser, 'duty', PHONE, 'duty password 1');
    const desk = await logIn(browser, 'duty', DESK, 'duty password 1');
    await desk.page.goto(base + '/#/用户');
    await desk.page.fill('#passwordForm input[name=current]', 'duty password 1');
    await desk.page.fill('#passwordForm input[name=password]', 'duty password 2');
    await desk.page.click('#passwordForm button[type=submit]');
    await until(async () => /密码已修改/.test(await text(desk.page, '#passwordForm .error')), 'the password was changed');
    // The other session learns at its next request, here the live update the change itself brings.
    await phone.page.waitForSelector('#login:not([hidden])');
    if (!/账号已被删除或修改/.test(await text(phone.page, '#loginReason'))) fail('the forced login said: ' + await text(phone.page, '#loginReason'));
    await desk.page.goto(base + '/#/今天');
    await desk.page.click('#stop');
    await waitForLog(/web duty: stop/);

    step('Pages have addresses');
    // Pages have addresses: a reload keeps the page.
    await op.page.goto(base + '/#/日志');
    await op.page.reload();
    await op.page.waitForSelector('#log:not([hidden])');

    step('Screenshots at');
    // Screenshots at a phone's size, and the accessibility of every page for every role.
    const adminPhone = await logIn(browser, 'admin', PHONE);
    for (const [name, file] of [['音乐库', 'console-music'], ['校历', 'console-calendar'], ['用户', 'console-users']]) {
      await adminPhone.page.goto(base + '/#/' + name);
      await pause(700);
      await shoot(adminPhone.page, file);
    }
    for (const [who, session] of [['viewer', viewer], ['op', op], ['admin', admin], ['admin (phone)', adminPhone]]) {
      await checkAccessibility(session.page, who);
      step('axe as ' + who);
    }
    for (const session of [op, viewer, admin, desk, adminPhone]) {
      if (session.problems.length) fail('the page reported: ' + session.problems.join('; '));
    }
    console.log('ok');
  } finally {
    await browser.close();
    if (service) await stopService();
  }
})().catch((error) => fail(error.stack || String(error)));
