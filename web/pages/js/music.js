// 音乐库: upload, list with length and loudness, listen, pick, remove.
import { call, session, showError, showDone } from './api.js';

const $ = (selector) => document.querySelector(selector);

function duration(seconds) {
  if (seconds === null || seconds === undefined) return '—';
  const whole = Math.round(seconds);
  return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
}

let files = [];

async function fillPaths() {
  try {
    files = (await call('GET', '/api/music')).files;
  } catch (error) { return; }
  $('#musicPaths').replaceChildren(...files.map((file) => {
    const option = document.createElement('option');
    option.value = file.path; option.label = file.name;
    return option;
  }));
}

async function load() {
  const said = $('#uploadForm .error');
  try { await fillPaths(); } catch (error) { showError(said, error); return; }
  $('#musicFiles').replaceChildren(...files.map((file) => {
    const card = document.createElement('article');
    card.className = 'card item';
    const title = document.createElement('h3');
    title.textContent = file.name;
    const facts = document.createElement('p');
    facts.textContent = '时长 ' + duration(file.seconds) + '，响度 ' + (file.lufs === null ? '—' : file.lufs.toFixed(1) + ' LUFS') +
      '，' + (file.size / 1048576).toFixed(1) + ' MB';
    // The player is made on the first tap: nothing is fetched for a list that is only read.
    const listen = document.createElement('button');
    listen.type = 'button'; listen.className = 'outline'; listen.textContent = '试听';
    listen.setAttribute('aria-label', '试听 ' + file.name);
    listen.addEventListener('click', () => {
      const player = document.createElement('audio');
      player.controls = true; player.autoplay = true;
      player.src = '/api/music/' + encodeURIComponent(file.name);
      player.setAttribute('aria-label', '试听 ' + file.name);
      listen.replaceWith(player);
    });
    const actions = document.createElement('div');
    actions.className = 'actions';
    actions.append(listen);
    card.append(title, facts, actions);
    if (session.can('operator')) {
      const remove = document.createElement('button');
      remove.type = 'button'; remove.className = 'outline danger-text'; remove.textContent = '删除';
      remove.addEventListener('click', async () => {
        if (!confirm('从音乐库删除“' + file.name + '”？')) return;
        try { await call('DELETE', '/api/music/' + encodeURIComponent(file.name)); showDone(said, '已删除 ' + file.name); load(); } catch (error) { showError(said, error); }
      });
      actions.append(remove);
    }
    return card;
  }));
}

// 文字播报: the text spoken into a file of the library (made once), listened to, played now.
function initSpeech() {
  const form = $('#speechForm');
  const said = form.querySelector('.error');
  let made = null;
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    showDone(said, '正在生成…');
    try {
      made = await call('POST', '/api/speech', { text: form.text.value.trim(), voice: form.voice.value });
      showDone(said, (made.made ? '已生成 ' : '音乐库里已有 ') + made.name + '，时长 ' + duration(made.seconds) + '。可以在规则里选它定时播放。');
      const listen = $('#speechListen');
      listen.src = '/api/music/' + encodeURIComponent(made.name);
      listen.hidden = false;
      $('#speechPlay').hidden = false;
      load();
    } catch (error) { showError(said, error); }
  });
  $('#speechPlay').addEventListener('click', async () => {
    if (!made) return;
    try { await call('POST', '/api/play', { file: made.path }); showDone(said, '正在播放 ' + made.name); } catch (error) { showError(said, error); }
  });
}

function init() {
  initSpeech();
  const form = $('#uploadForm');
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const said = form.querySelector('.error');
    const file = form.file.files[0];
    if (!file) return;
    if (file.size > 40 * 1048576) { showError(said, { chinese: '文件太大：最大 40 MB' }); return; }
    const progress = $('#uploadProgress');
    progress.hidden = false; progress.removeAttribute('value');
    showDone(said, '正在上传并检查 ' + file.name + '…');
    try {
      await call('POST', '/api/music?name=' + encodeURIComponent(file.name), file);
      form.reset();
      showDone(said, '已上传 ' + file.name);
      load();
    } catch (error) { showError(said, error); } finally { progress.hidden = true; }
  });
}

export const music = { init, load, fillPaths };
