// 作息表: the rules of a timetable as cards, and the rule form (admins).
import { call, session, showError, showDone } from './api.js';
import { music } from './music.js';

const $ = (selector) => document.querySelector(selector);
const DAYS = ['日', '一', '二', '三', '四', '五', '六'];
const form = () => $('#ruleForm');

function field(parent, label, text) {
  const line = document.createElement('div');
  const name = document.createElement('span');
  name.className = 'label';
  name.textContent = label;
  line.append(name, ' ', String(text ?? ''));
  parent.appendChild(line);
}

async function load() {
  const choice = $('#timetableChoice');
  try {
    const list = await call('GET', '/api/timetables');
    if (!choice.options.length) {
      for (const timetable of list.timetables) choice.add(new Option(timetable.name, timetable.index));
      choice.value = String(list.current);
    }
    music.fillPaths();
    showRules();
    listOutputs();
  } catch (error) { showError(form().querySelector('.error'), error); }
}

async function listOutputs() {
  try {
    const names = $('#outputNames');
    names.replaceChildren(...(await call('GET', '/api/outputs')).map((output) => {
      const option = document.createElement('option');
      option.value = output.name; option.label = output.description;
      return option;
    }));
  } catch (error) { /* the list only helps typing */ }
}

async function showRules() {
  const index = $('#timetableChoice').value;
  const box = $('#rules');
  const timetable = await call('GET', '/api/timetables/' + index);
  box.replaceChildren(...timetable.rules.map((rule) => {
    const card = document.createElement('article');
    card.className = 'card item';
    const title = document.createElement('h3');
    title.textContent = '第 ' + rule.row + ' 条：' + rule.file.split('/').pop();
    card.appendChild(title);
    field(card, '时间', rule.times.filter((t) => t).join(' '));
    field(card, '星期', rule.days.map((on, d) => on ? DAYS[d] : '').join(''));
    field(card, '次数', rule.count);
    if (rule.rainGated) field(card, '下雨', '不响');
    if (session.can('admin')) {
      const modify = document.createElement('button');
      modify.type = 'button'; modify.className = 'outline'; modify.textContent = '修改';
      modify.addEventListener('click', () => fill(rule));
      const remove = document.createElement('button');
      remove.type = 'button'; remove.className = 'outline danger-text'; remove.textContent = '删除';
      remove.addEventListener('click', async () => {
        if (!confirm('删除第 ' + rule.row + ' 条规则？')) return;
        try { await call('DELETE', '/api/timetables/' + index + '/rules/' + rule.row); showRules(); } catch (error) { showError(form().querySelector('.error'), error); }
      });
      const actions = document.createElement('div');
      actions.className = 'actions';
      actions.append(modify, remove);
      card.appendChild(actions);
    }
    return card;
  }));
}

function fill(rule) {
  const f = form();
  $('#ruleFormTitle').textContent = '修改第 ' + rule.row + ' 条规则';
  f.row.value = rule.row; f.file.value = rule.file; f.count.value = rule.count;
  rule.days.forEach((on, d) => { f['day' + d].checked = on; });
  f.times.value = rule.times.filter((t) => t).join(' ');
  f.rainGated.checked = rule.rainGated;
  f.outputs.value = (rule.outputs || []).join(' ');
  f.gainDb.value = rule.gainDb || 0;
  f.scrollIntoView({ block: 'start' });
}

function init() {
  const f = form();
  const days = f.querySelector('.days');
  for (let d = 0; d < 7; ++d) {
    const label = document.createElement('label');
    label.className = 'day';
    const box = document.createElement('input');
    box.type = 'checkbox'; box.name = 'day' + d; box.checked = d >= 1 && d <= 5;
    label.append(box, ' 周' + DAYS[d]);
    days.appendChild(label);
  }
  $('#timetableChoice').addEventListener('change', showRules);
  f.addEventListener('reset', () => { $('#ruleFormTitle').textContent = '新增规则'; f.row.value = ''; });
  f.addEventListener('submit', async (event) => {
    event.preventDefault();
    const index = $('#timetableChoice').value;
    const body = {
      file: f.file.value.trim(), count: Number(f.count.value),
      days: [0, 1, 2, 3, 4, 5, 6].map((d) => f['day' + d].checked),
      times: f.times.value.split(/[\s,，、]+/).filter((t) => t), rainGated: f.rainGated.checked,
      outputs: f.outputs.value.split(/[\s,，、|]+/).filter((o) => o), gainDb: Number(f.gainDb.value) || 0,
    };
    const said = f.querySelector('.error');
    try {
      if (f.row.value) await call('PUT', '/api/timetables/' + index + '/rules/' + f.row.value, body);
      else await call('POST', '/api/timetables/' + index + '/rules', body);
      f.reset();
      showDone(said, '规则已保存');
      showRules();
    } catch (error) { showError(said, error); }
  });
}

export const timetables = { init, load };
