// 校历: a month view of days without bells, makeup days and seasonal timetables; a tap on a day
// sets or removes its entry (admins); the subscribed feeds. Every change is shown first as the days
// of the next eight weeks that would ring otherwise.
import { call, session, showError, showDone } from './api.js';
import { confirmAct } from './main.js';

const $ = (selector) => document.querySelector(selector);
const SECTIONS = { noBells: '不打铃', makeupDays: '补课', timetables: '作息表' };
const CLASSES = { noBells: 'nobells', makeupDays: 'makeup', timetables: 'season' };
let entries = [];
let shown = new Date();

const pad = (n) => String(n).padStart(2, '0');
const dayText = (date) => date.getFullYear() + '-' + pad(date.getMonth() + 1) + '-' + pad(date.getDate());

// Whether a key (YYYY-MM-DD, MM-DD or A~B) covers the day "YYYY-MM-DD".
function covers(key, day) {
  const [from, to = from] = key.split('~');
  if (from.length === 5) { // yearly: month and day only, a range may run over the year's end
    const md = day.slice(5);
    return from <= to ? md >= from && md <= to : md >= from || md <= to;
  }
  return day >= from && day <= to;
}

function entriesOn(day) { return entries.filter((entry) => covers(entry.key, day)); }

function showMonth() {
  const year = shown.getFullYear();
  const month = shown.getMonth();
  $('#monthTitle').textContent = year + ' 年 ' + (month + 1) + ' 月';
  const grid = $('#month');
  const cells = ['日', '一', '二', '三', '四', '五', '六'].map((name) => {
    const head = document.createElement('div');
    head.className = 'weekday'; head.setAttribute('aria-hidden', 'true'); head.textContent = name;
    return head;
  });
  const first = new Date(year, month, 1);
  const today = dayText(new Date());
  for (let i = 0; i < first.getDay(); ++i) cells.push(Object.assign(document.createElement('div'), { className: 'blank' }));
  for (let d = 1; d <= new Date(year, month + 1, 0).getDate(); ++d) {
    const day = dayText(new Date(year, month, d));
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'day-cell' + (day === today ? ' today' : '');
    const on = entriesOn(day);
    const number = document.createElement('span');
    number.textContent = String(d);
    button.appendChild(number);
    for (const entry of on) {
      const mark = document.createElement('span');
      mark.className = 'mark ' + CLASSES[entry.section];
      mark.textContent = entry.section === 'makeupDays' ? '补课·' + (entry.value.match(/[周星期][一二三四五六日天]/)?.[0] || '周一')
        : entry.section === 'noBells' ? '不打铃' : entry.value;
      button.appendChild(mark);
    }
    button.setAttribute('aria-label', day + (on.length ? '：' + on.map((e) => SECTIONS[e.section] + ' ' + e.value).join('，') : ''));
    button.addEventListener('click', () => pick(day, on));
    cells.push(button);
  }
  grid.replaceChildren(...cells);
}

function pick(day, on) {
  const form = $('#calendarForm');
  form.from.value = day; form.to.value = ''; form.yearly.checked = false; form.value.value = '';
  showEntries(on.length ? on : entries, on.length ? day : '');
  if (session.can('admin')) form.scrollIntoView({ block: 'start' });
}

function showEntries(list) {
  const box = $('#calendarEntries');
  box.replaceChildren(...list.map((entry) => {
    const card = document.createElement('article');
    card.className = 'card item';
    const title = document.createElement('h3');
    title.textContent = SECTIONS[entry.section] + '  ' + entry.key;
    const value = document.createElement('p');
    value.textContent = entry.value;
    card.append(title, value);
    if (session.can('admin')) {
      const remove = document.createElement('button');
      remove.type = 'button'; remove.className = 'outline danger-text'; remove.textContent = '删除';
      remove.addEventListener('click', () => save(entry.section, entry.key, ''));
      const actions = document.createElement('div');
      actions.className = 'actions';
      actions.appendChild(remove);
      card.appendChild(actions);
    }
    return card;
  }));
}

// A plan as the API words it ("timetable 春季作息表 as 周五", "no-bells 国庆节", "selected timetable").
function planText(plan) {
  const [, what, as] = plan.match(/^(.*?)(?: as (\S+))?$/);
  const text = what.startsWith('no-bells ') ? '不打铃：' + what.slice(9)
    : what.startsWith('timetable ') ? '作息表：' + what.slice(10) : '选定的作息表';
  return as ? text + '（补课，按' + as + '打铃）' : text;
}
const WEEKDAYS = ['日', '一', '二', '三', '四', '五', '六'];
function changeLines(changes) {
  return changes.map((change) => change.date + ' 周' + WEEKDAYS[new Date(change.date + 'T12:00').getDay()] + '：' +
    planText(change.before) + ' → ' + planText(change.after));
}
// Asks with the days that change; true to apply.
function confirmChanges(title, changes, yes, extra = '') {
  const text = (changes.length ? '今后八周里，这些日子的铃声会改变：' : '今后八周里，没有哪一天的铃声会改变。') + extra;
  return confirmAct(title, text, yes, changeLines(changes));
}

async function save(section, key, value) {
  const said = $('#calendarForm .error');
  try {
    const { changes } = await call('POST', '/api/calendar', { section, key, value, preview: true });
    if (!await confirmChanges(value ? '保存 ' + SECTIONS[section] + ' ' + key + '？' : '删除 ' + key + '？', changes, value ? '保存' : '删除')) return;
    await call('POST', '/api/calendar', { section, key, value });
    showDone(said, value ? '已保存 ' + key : '已删除 ' + key);
    await load();
  } catch (error) { showError(said, error); }
}

async function subscribe(url) {
  const said = $('#feedForm .error');
  showDone(said, '正在获取日历…');
  try {
    const preview = await call('POST', '/api/calendar/feeds', { url, preview: true });
    showDone(said, '');
    const extra = preview.leftAside.length ? ' 有 ' + preview.leftAside.length + ' 项与校历里已有的条目冲突，保留已有的。' : '';
    if (!await confirmChanges('订阅这个假日日历？', preview.changes, '订阅', extra)) return;
    await call('POST', '/api/calendar/feeds', { url });
    $('#feedForm').reset();
    showDone(said, '已订阅');
    await load();
  } catch (error) { showError(said, error); }
}

async function unsubscribe(feed) {
  const said = $('#feedForm .error');
  if (!await confirmAct('取消订阅？', '取消订阅 ' + feed.address + '，并删除它带来的 ' + feed.entries + ' 个条目。', '取消订阅')) return;
  try {
    await call('DELETE', '/api/calendar/feeds/' + feed.id);
    showDone(said, '已取消订阅 ' + feed.address);
    await load();
  } catch (error) { showError(said, error); }
}

async function load() {
  let calendar;
  try { calendar = await call('GET', '/api/calendar'); } catch (error) { showError($('#calendarForm .error'), error); return; }
  entries = [];
  for (const section of Object.keys(SECTIONS)) for (const entry of calendar[section]) entries.push({ section, ...entry });
  showMonth();
  showEntries(entries);
  $('#feeds').replaceChildren(...calendar.feeds.map((feed) => {
    const item = document.createElement('li');
    item.className = 'card item';
    const title = document.createElement('h3');
    title.textContent = feed.address;
    const facts = document.createElement('p');
    facts.textContent = '上次获取 ' + (feed.fetched || '—') + '，带来 ' + feed.entries + ' 个条目';
    item.append(title, facts);
    if (feed.problem) {
      const problem = document.createElement('p');
      problem.className = 'error';
      problem.textContent = '上次获取失败，保留之前带来的条目';
      item.appendChild(problem);
    }
    if (session.can('admin')) {
      const remove = document.createElement('button');
      remove.type = 'button'; remove.className = 'outline danger-text'; remove.textContent = '取消订阅';
      remove.addEventListener('click', () => unsubscribe(feed));
      item.appendChild(remove);
    }
    return item;
  }));
  if (!calendar.feeds.length) {
    const none = document.createElement('li');
    none.textContent = '没有订阅';
    $('#feeds').appendChild(none);
  }
}

function init() {
  $('#monthBack').addEventListener('click', () => { shown = new Date(shown.getFullYear(), shown.getMonth() - 1, 1); showMonth(); });
  $('#monthForward').addEventListener('click', () => { shown = new Date(shown.getFullYear(), shown.getMonth() + 1, 1); showMonth(); });
  $('#feedForm').addEventListener('submit', (event) => { event.preventDefault(); subscribe(event.target.url.value.trim()); });
  $('#calendarForm').addEventListener('submit', (event) => {
    event.preventDefault();
    const form = event.target;
    const cut = (text) => (form.yearly.checked ? text.slice(5) : text);
    const key = cut(form.from.value) + (form.to.value && form.to.value !== form.from.value ? '~' + cut(form.to.value) : '');
    save(form.section.value, key, form.value.value.trim());
  });
}

export const calendar = { init, load };
