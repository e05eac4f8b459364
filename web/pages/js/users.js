// 用户: everyone changes their own password; admins list, add, change the role of, reset the
// password of and remove users.
import { call, session, showError, showDone } from './api.js';
import { sessionRenewed } from './main.js';

const $ = (selector) => document.querySelector(selector);
const ROLES = { viewer: '查看', operator: '操作员', admin: '管理员' };

async function load() {
  if (!session.can('admin')) return;
  const said = $('#userForm .error');
  let users;
  try { users = (await call('GET', '/api/users')).users; } catch (error) { showError(said, error); return; }
  show(users);
}

function show(users) {
  const said = $('#userForm .error');
  $('#userList').replaceChildren(...users.map((user) => {
    const card = document.createElement('article');
    card.className = 'card item';
    const title = document.createElement('h3');
    title.textContent = user.name + (user.name === session.data.user ? '（我）' : '');
    const last = document.createElement('p');
    last.textContent = '最近登录：' + (user.lastLogin || '从未登录');
    const role = document.createElement('select');
    role.setAttribute('aria-label', user.name + ' 的角色');
    for (const [value, name] of Object.entries(ROLES)) role.add(new Option(name, value));
    role.value = user.role;
    role.addEventListener('change', () => change('PUT', user.name, { role: role.value }, '已把 ' + user.name + ' 的角色改为' + ROLES[role.value]));
    const reset = document.createElement('button');
    reset.type = 'button'; reset.className = 'outline'; reset.textContent = '重设密码';
    reset.addEventListener('click', () => {
      const password = prompt('给 ' + user.name + ' 设新密码（至少 10 个字符）：');
      if (password) change('PUT', user.name, { password }, '已重设 ' + user.name + ' 的密码');
    });
    const remove = document.createElement('button');
    remove.type = 'button'; remove.className = 'outline danger-text'; remove.textContent = '删除';
    remove.addEventListener('click', () => {
      if (confirm('删除用户 ' + user.name + '？他的会话会立即结束。')) change('DELETE', user.name, undefined, '已删除 ' + user.name);
    });
    const actions = document.createElement('div');
    actions.className = 'actions';
    actions.append(role, reset, remove);
    card.append(title, last, actions);
    return card;
  }));
  said.textContent = '';
}

async function change(method, name, body, done) {
  const said = $('#userForm .error');
  try {
    const answer = await call(method, '/api/users/' + encodeURIComponent(name), body);
    show(answer.users);
    showDone(said, done);
  } catch (error) { showError(said, error); load(); }
}

function init() {
  $('#userForm').addEventListener('submit', async (event) => {
    event.preventDefault();
    const form = event.target;
    const said = form.querySelector('.error');
    try {
      const answer = await call('POST', '/api/users', { name: form.name.value.trim(), role: form.role.value, password: form.password.value });
      show(answer.users);
      showDone(said, '已添加 ' + form.name.value.trim());
      form.reset();
    } catch (error) { showError(said, error); }
  });
  $('#passwordForm').addEventListener('submit', async (event) => {
    event.preventDefault();
    const form = event.target;
    const said = form.querySelector('.error');
    try {
      const answer = await call('POST', '/api/password', { current: form.current.value, password: form.password.value });
      sessionRenewed(answer);
      form.reset();
      showDone(said, '密码已修改；你在其他设备上的登录已结束');
    } catch (error) { showError(said, error); }
  });
}

export const users = { init, load };
