// 今天: the next bell and its countdown, today's bells, and the acts that need a second step.
import { call, showError, showDone } from './api.js';
import { confirmAct, refresh, getState } from './main.js';

const $ = (selector) => document.querySelector(selector);
const EVENTS = { rang: '已响', failed: '失败', skipped: '跳过', missed: '错过', played: '播放', stopped: '停止', system: '系统' };

function nextText(state) {
  if (state.lockdown.on) return ['全校停铃中', ''];
  if (!state.running) return ['系统已停止', ''];
  if (state.today.noBells) return ['今天不打铃（' + state.today.noBells + '）', ''];
  if (!state.next) return ['今天没有铃声了', ''];
  return [state.next.time, state.next.file];
}

function show(state) {
  $('#status').textContent = state.lockdown.on ? '全校停铃中' : (state.running ? '系统正在运行中' : '系统已停止运行');
  $('#status').classList.toggle('locked', state.lockdown.on || !state.running);
  $('#lockdown').textContent = state.lockdown.on ? '解除全校停铃' : '全校停铃';
  $('#run').textContent = state.running ? '停止运行' : '开始运行';
  const [time, file] = nextText(state);
  $('#nextLabel').textContent = state.next && state.running && !state.lockdown.on ? '下一次铃声' : '';
  $('#nextTime').textContent = time;
  $('#nextFile').textContent = file;
  const day = state.today;
  $('#dayPlan').textContent = day.date + '  ' + state.timetable.name + (day.ringsAs ? '  补课，按' + day.ringsAs + '打铃' : '');
  const timeline = $('#timeline');
  timeline.replaceChildren(...state.bells.map((bell) => {
    const item = document.createElement('li');
    item.className = bell.event || '';
    item.textContent = bell.time + '  ' + bell.file;
    const mark = document.createElement('span');
    mark.className = 'mark';
    mark.textContent = bell.event ? EVENTS[bell.event] : '';
    item.appendChild(mark);
    return item;
  }));
  tick();
}

function tick() {
  const state = getState();
  const element = $('#countdown');
  if (!state || !state.next || !state.running || state.lockdown.on) { element.textContent = '—'; return; }
  const [h, m, s] = state.next.time.split(':').map(Number);
  const now = new Date();
  const due = new Date(now.getFullYear(), now.getMonth(), now.getDate(), h, m, s);
  let left = Math.max(0, Math.round((due - now) / 1000));
  const hours = Math.floor(left / 3600); left %= 3600;
  element.textContent = (hours ? hours + ':' : '') + String(Math.floor(left / 60)).padStart(2, '0') + ':' + String(left % 60).padStart(2, '0');
}

async function act(path, body, said, errorAt) {
  try {
    await call('POST', path, body);
    showDone(errorAt, said);
    await refresh();
  } catch (error) { showError(errorAt, error); }
}

function init() {
  setInterval(tick, 500);
  const alarmError = $('#alarmError');
  $('#stop').addEventListener('click', () => act('/api/stop', undefined, '已停止播放', alarmError));
  $('#soundingStop').addEventListener('click', () => act('/api/stop', undefined, '已停止播放', alarmError));
  $('#run').addEventListener('click', async () => {
    const running = getState().running;
    if (running && !await confirmAct('停止运行？', '停止运行后，今天剩下的定时铃声都不会响，直到有人重新开始运行。', '停止运行')) return;
    act('/api/run', { on: !running }, running ? '系统已停止运行' : '系统已开始运行', alarmError);
  });
  $('#lockdown').addEventListener('click', async () => {
    const on = !getState().lockdown.on;
    const yes = on
      ? await confirmAct('全校停铃？', '所有定时铃声都将不响，直到有人解除。立即播放和警报不受影响。', '全校停铃')
      : await confirmAct('解除全校停铃？', '定时铃声将恢复，下一次铃声会照常响起。', '解除全校停铃');
    if (yes) act('/api/lockdown', { on }, on ? '已全校停铃' : '已解除全校停铃', alarmError);
  });
  $('#alarmFile').value = localStorage.getItem('ringvale.alarm') || '';
  $('#alarm').addEventListener('click', async () => {
    const file = $('#alarmFile').value.trim();
    if (!file) { showError(alarmError, { chinese: '请先选择警报音乐' }); $('#alarmFile').focus(); return; }
    if (!await confirmAct('拉响警报？', '警报“' + file.split('/').pop() + '”将在所有输出上反复播放，直到有人停止。', '拉响警报')) return;
    localStorage.setItem('ringvale.alarm', file);
    act('/api/alarm', { file }, '警报已拉响', alarmError);
  });
}

export const today = { init, show, load: () => refresh() };
