// 日志: a day's entries as cards, the problems only if asked, CSV as the window exports it.
import { call, showError } from './api.js';

const $ = (selector) => document.querySelector(selector);
const EVENTS = { rang: '已响', failed: '失败', skipped: '跳过', missed: '错过', played: '播放', stopped: '停止', system: '系统' };
const WHOLE = {
  'the program was not running': '程序没有运行', 'system stopped': '系统已停止运行',
  'no tick came in its minute (the clock stepped or the machine slept)': '这一分钟没有时钟（时钟跳变或电脑休眠）',
  'the clock skipped its minute (summer time began); it cannot ring': '夏令时开始，这一分钟不存在，无法打铃',
  'not found': '找不到文件', exit: '退出', 'bells ring today': '今天照常打铃', 'stop from the toolbar': '工具栏停止播放',
  'stop from the office': '总控停止播放', 'play from the office': '总控播放', 'alarm from the office': '总控警报',
  'alarm, repeated until stopped': '警报，重复播放直到停止', 'rain-gated bell rings: the weather was unknown': '雨天铃照常打：天气未知',
  stop: '停止播放', 'play now': '立即播放', alarm: '警报', 'system running': '系统开始运行', 'rule added': '新增规则',
  'web console started from the settings': '网页控制台按设置启动', 'web console turned off in the settings': '网页控制台已在设置中关闭',
  'lockdown set: every scheduled bell is silenced': '全校停铃：定时铃声都不响', 'lockdown lifted: the bells ring again': '解除全校停铃，定时铃声恢复',
  'own password changed': '修改了自己的密码',
};
const PREFIXES = [
  ['cannot be decoded: ', '无法解码：'], ['no sound device: ', '没有声音设备：'], ['no bells today: ', '今天不打铃：'],
  ['rain forecast: ', '天气预报有雨：'], ['timetable switched to ', '作息表切换为 '], ['start, timetable ', '启动，作息表 '],
  ['start without a window, timetable ', '无窗口启动，作息表 '], ['music file ', '音乐文件 '],
  ['a makeup school day: today rings as ', '调休补课日：今天按此打铃 '], ['lockdown, set by ', '全校停铃，设置者 '],
  ['no web console: ', '网页控制台没有启动：'], ['lockdown holds, set by ', '全校停铃仍然有效，设置者 '],
  ['holiday feed ', '假日日历订阅 '], ['rule added in ', '新增规则，作息表 '], ['music uploaded: ', '上传音乐：'],
  ['music removed: ', '删除音乐：'], ['alarm in every building: ', '所有楼拉响警报：'],
];
const PATTERNS = [
  [/^heard at (-?[\d.]+) dBFS, the room at (-?[\d.]+) dBFS$/, (m) => '听到：' + m[1] + ' dBFS，环境 ' + m[2] + ' dBFS'],
  [/^not heard: nothing rose above the room \((-?[\d.]+) dBFS\) within (\d+) s of the onset(.*)$/, (m) => '没有听到：起音后 ' + m[2] + ' 秒内没有高于环境（' + m[1] + ' dBFS）的声音' + m[3]],
  [/^onset (-?\d+) ms, device (.*)$/, (m) => '起音 ' + m[1] + ' 毫秒，输出 ' + m[2]],
  [/^user (.+) added as (\w+)$/, (m) => '添加用户 ' + m[1] + '（' + m[2] + '）'],
  [/^user (.+) removed$/, (m) => '删除用户 ' + m[1]],
  [/^role of (.+) changed to (\w+)$/, (m) => '用户 ' + m[1] + ' 的角色改为 ' + m[2]],
  [/^password of (.+) reset(.*)$/, (m) => '重设用户 ' + m[1] + ' 的密码' + m[2]],
  [/^rule (\d+) (modified|deleted) in (.*)$/, (m) => (m[2] === 'modified' ? '修改' : '删除') + '第 ' + m[1] + ' 条规则，作息表 ' + m[3]],
];

// The 说明 column in Chinese, as the window's log shows it.
export function detailText(detail) {
  const web = /^web ([^:]+): (.*)$/.exec(detail);
  if (web) return '网页 ' + web[1] + '：' + detailText(web[2]);
  if (WHOLE[detail]) return WHOLE[detail];
  for (const [english, chinese] of PREFIXES) {
    if (detail.startsWith(english)) return chinese + detail.slice(english.length).replace(', running', '，运行中').replace(', stopped', '，已停止');
  }
  for (const [pattern, say] of PATTERNS) { const match = pattern.exec(detail); if (match) return say(match); }
  return detail;
}

let shownEntries = [];
const problem = (entry) => entry.event === 'failed' || entry.event === 'missed';

function card(entry) {
  const item = document.createElement('article');
  item.className = 'card item entry ' + entry.event;
  const head = document.createElement('h3');
  head.textContent = entry.time + '  ' + (EVENTS[entry.event] || entry.event) + (entry.due ? '  应响 ' + entry.due : '');
  item.appendChild(head);
  if (entry.file) { const file = document.createElement('p'); file.textContent = entry.file; item.appendChild(file); }
  if (entry.detail) { const detail = document.createElement('p'); detail.className = 'detail'; detail.textContent = detailText(entry.detail); item.appendChild(detail); }
  return item;
}

function show() {
  const only = $('#logFilter').value === 'problems';
  const list = shownEntries.filter((entry) => !only || problem(entry));
  $('#logEntries').replaceChildren(...list.slice(-500).reverse().map(card));
  if (!list.length) $('#logEntries').textContent = only ? '这一天没有失败或错过的铃声' : '这一天没有日志';
}

async function load() {
  const date = $('#logDate');
  if (!date.value) date.value = new Date().toLocaleDateString('sv');
  try {
    shownEntries = (await call('GET', '/api/log?date=' + date.value)).entries;
    show();
  } catch (error) { showError($('#logEntries'), error); }
}

function append(entry) {
  if ($('#logDate').value !== new Date().toLocaleDateString('sv')) return;
  shownEntries.push(entry);
  if ($('#logFilter').value === 'all' || problem(entry)) $('#logEntries').prepend(card(entry));
}

function csvField(text) {
  const value = String(text ?? '');
  return /[",\r\n]/.test(value) ? '"' + value.replaceAll('"', '""') + '"' : value;
}

function exportCsv() {
  const date = $('#logDate').value;
  const rows = ['at,event,due,timetable,row,file,detail'];
  for (const entry of shownEntries) {
    rows.push([date + ' ' + entry.time, entry.event, csvField(entry.due), csvField(entry.timetable), entry.row > 0 ? entry.row : '', csvField(entry.file), csvField(entry.detail)].join(','));
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([rows.join('\r\n') + '\r\n'], { type: 'text/csv' }));
  link.download = date + '.csv';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

function init() {
  $('#logDate').addEventListener('change', load);
  $('#logFilter').addEventListener('change', show);
  $('#logExport').addEventListener('click', exportCsv);
}

export const log = { init, load, append };
