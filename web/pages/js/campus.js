// 校园: this machine's part in the campus and each building's state.
import { call, showError } from './api.js';

const $ = (selector) => document.querySelector(selector);

async function load() {
  let campus;
  try { campus = await call('GET', '/api/campus'); } catch (error) { showError($('#campusRole'), error); return; }
  $('#campusRole').textContent = { none: '本机没有加入校园', office: '本机是总控', building: '本机是教学楼' }[campus.role] +
    (campus.role !== 'none' ? (campus.connected ? '，已连接' : '，未连接') : '');
  $('#buildings').replaceChildren(...campus.buildings.map((building) => {
    const card = document.createElement('article');
    card.className = 'card item ' + (building.online ? 'online' : 'offline');
    const title = document.createElement('h3');
    title.textContent = building.name + '  ' + (building.online ? '在线' : '离线');
    const facts = document.createElement('p');
    facts.textContent = '时钟偏差 ' + (building.clockOffsetMs === null ? '—' : building.clockOffsetMs + ' 毫秒') +
      '，最近一次铃声 ' + (building.lastBell || '—');
    card.append(title, facts);
    return card;
  }));
}

export const campus = { load };
