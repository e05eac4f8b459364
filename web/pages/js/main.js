// The console: login, pages by address (#/日志), the live event stream and the banners.
import { call, session, whenLoggedOut, messageOf, showError } from './api.js';
import { today } from './today.js';
import { timetables } from './timetables.js';
import { music } from './music.js';
import { calendar } from './calendar.js';
import { log } from './log.js';
import { campus } from './campus.js';
import { users } from './users.js';

const $ = (selector) => document.querySelector(selector);
const PAGES = { today, timetables, music, calendar, log, campus, users };
const ADDRESSES = { 今天: 'today', 作息表: 'timetables', 音乐库: 'music', 校历: 'calendar', 日志: 'log', 校园: 'campus', 用户: 'users' };
const ROLES = { viewer: '查看', operator: '操作员', admin: '管理员' };

// --- the event stream: kept alive, its state shown on every page ---
const live = { source: null, retry: null, delay: 500, since: null, state: 'offline' };

function showConnection(state) {
  live.state = state;
  const element = $('#connection');
  const since = live.since ? '（' + live.since.toLocaleTimeString('zh-CN', { hour12: false }) + ' 起）' : '';
  element.textContent = { online: '在线', retrying: '正在重新连接' + since, offline: '已断开' + since }[state];
  element.className = 'connection ' + state;
}

function connect() {
  clearTimeout(live.retry);
  if (live.source) live.source.close();
  const source = new EventSource('/api/events');
  live.source = source;
  source.addEventListener('open', () => {
    live.delay = 500; live.since = null;
    showConnection('online');
    refresh(); // whatever happened while the stream was away
  });
  source.addEventListener('state', () => refresh());
  source.addEventListener('entry', (event) => { refresh(); log.append(JSON.parse(event.data)); });
  source.addEventListener('error', () => {
    source.close();
    if (live.source !== source) return;
    live.source = null;
    if (!live.since) live.since = new Date();
    // Still trying after half a minute: said plainly, and tried on.
    showConnection(Date.now() - live.since > 30000 ? 'offline' : 'retrying');
    // A session that ended says so through the next request; a server away gets a retry.
    call('GET', '/api/state').then(() => connect(), () => {
      if (!session.data) return;
      live.retry = setTimeout(connect, live.delay);
      live.delay = Math.min(live.delay * 2, 2000);
    });
  });
}

function disconnect() {
  clearTimeout(live.retry);
  if (live.source) live.source.close();
  live.source = null;
}

// --- state and the banners on every page ---
let state = null;
let refreshing = null;
async function refresh() {
  if (refreshing) return refreshing;
  refreshing = (async () => {
    try {
      state = await call('GET', '/api/state');
      showNotice('');
      showBanners(state);
      today.show(state);
    } catch (error) {
      if (error.status === 0) showNotice(messageOf('offline'));
    } finally { refreshing = null; }
  })();
  return refreshing;
}

function showNotice(text) {
  $('#notice').textContent = text;
  $('#notice').hidden = !text;
}

const KINDS = { bell: '铃声', play: '立即播放', alarm: '警报' };
function showBanners(current) {
  const playing = current.playing;
  $('#soundingBanner').hidden = !playing;
  $('#soundingBanner').classList.toggle('alarm', !!playing && playing.kind === 'alarm');
  if (playing) {
    $('#soundingText').textContent = '正在播放' + (KINDS[playing.kind] || '') + '：' + playing.file +
      '，' + playing.since + ' 开始' + (playing.by ? '，由 ' + playing.by + ' 启动' : '');
  }
  $('#lockdownBanner').hidden = !current.lockdown.on;
  if (current.lockdown.on) $('#lockdownBanner').textContent = '全校停铃中：所有定时铃声都不响' + (current.lockdown.setBy ? '（' + current.lockdown.setBy + '）' : '');
  $('#stoppedBanner').hidden = current.running;
  const missed = current.bells.filter((bell) => bell.event === 'failed' || bell.event === 'missed').length;
  $('#badge').hidden = !missed;
  $('#badge').textContent = missed ? String(missed) : '';
  $('#badge').setAttribute('aria-label', missed ? '今天有 ' + missed + ' 个铃声失败或错过' : '');
}

// --- a deliberate second step for what silences the school or sounds the alarm ---
// `lines`: what will change, one line each (the days a calendar edit changes).
export function confirmAct(title, text, yes, lines = []) {
  const dialog = $('#confirm');
  $('#confirmTitle').textContent = title;
  $('#confirmText').textContent = text;
  $('#confirmYes').textContent = yes;
  $('#confirmList').replaceChildren(...lines.map((line) => Object.assign(document.createElement('li'), { textContent: line })));
  $('#confirmList').hidden = !lines.length;
  dialog.returnValue = '';
  dialog.showModal();
  return new Promise((resolve) => dialog.addEventListener('close', () => resolve(dialog.returnValue === 'yes'), { once: true }));
}
export { refresh, state as currentState };
export function getState() { return state; }

// --- pages by address ---
function route() {
  const name = decodeURIComponent(location.hash.replace(/^#\/?/, ''));
  const tab = ADDRESSES[name] || 'today';
  document.querySelectorAll('.tab').forEach((link) => {
    const current = link.dataset.tab === tab;
    link.classList.toggle('active', current);
    if (current) link.setAttribute('aria-current', 'page'); else link.removeAttribute('aria-current');
  });
  document.querySelectorAll('.page').forEach((page) => { page.hidden = page.id !== tab; });
  if (session.data) PAGES[tab].load?.();
}
window.addEventListener('hashchange', route);

// --- login and logout ---
function showLogin(code) {
  session.set(null);
  disconnect();
  $('#top').hidden = true;
  $('#app').hidden = true;
  $('#login').hidden = false;
  const reason = code && code !== 'login-required' ? messageOf(code) : '';
  $('#loginReason').textContent = reason;
  $('#loginReason').hidden = !reason;
}
whenLoggedOut(showLogin);

function showApp() {
  $('#login').hidden = true;
  $('#top').hidden = false;
  $('#app').hidden = false;
  $('#who').textContent = session.data.user + '（' + ROLES[session.data.role] + '）';
  document.querySelectorAll('.op').forEach((e) => { e.hidden = !session.can('operator'); });
  document.querySelectorAll('.admin').forEach((e) => { e.hidden = !session.can('admin'); });
  showConnection('retrying');
  connect();
  route();
}

$('#login').addEventListener('submit', async (event) => {
  event.preventDefault();
  const form = event.target;
  const button = form.querySelector('button[type=submit]');
  button.disabled = true;
  button.textContent = '正在登录…';
  $('#loginError').textContent = '';
  try {
    session.set(await call('POST', '/api/login', { user: form.user.value, password: form.password.value }));
    form.password.value = '';
    showApp();
  } catch (error) {
    showError($('#loginError'), error);
  } finally {
    button.disabled = false;
    button.textContent = '登录';
  }
});

$('#logout').addEventListener('click', async () => {
  try { await call('POST', '/api/logout'); } catch (error) { /* the session ends here either way */ }
  showLogin('');
});

export function sessionRenewed(data) { session.set(data); }

for (const page of Object.values(PAGES)) page.init?.();
if (session.data) showApp(); else showLogin('');
