// The JSON API: the session's CSRF token, errors as Chinese text by their stable code.
const MESSAGES = {
  'not-found': '找不到', 'body-too-large': '提交的内容太大', method: '不支持这个操作',
  'malformed-json': '提交的内容格式不对', 'login-required': '请先登录',
  'session-expired': '会话已过期，请重新登录', 'account-changed': '账号已被删除或修改，请重新登录',
  'session-unknown': '服务已重新启动，请重新登录', csrf: '页面已过期，请刷新后再试',
  forbidden: '你的角色不能做这件事', 'login-fields': '请填写用户名和密码',
  'too-many-failures': '登录失败次数太多，请一分钟后再试', 'too-many-logins': '同时登录的人太多，请稍后再试',
  'wrong-password': '用户名或密码不对', 'engine-busy': '系统正忙，请再试一次',
  'log-date': '日期格式不对', 'log-busy': '日志正被别人读取，请再试一次', 'on-flag': '请求不完整',
  'music-required': '请先选择音乐', 'music-missing': '服务器上没有这个音乐文件',
  'calendar-fields': '请填写类别和日期', 'calendar-section': '类别不对', 'calendar-refused': '校历没有保存',
  'calendar-unwritable': '校历文件无法写入', 'no-timetable': '没有这个作息表',
  'timetable-unreadable': '作息表文件无法读取', 'no-rule': '没有这条规则', 'rule-fields': '规则填写不完整',
  'rule-refused': '规则没有保存', 'rule-changed': '规则已被别人修改，请刷新后再试',
  'no-rules-to-run': '作息表里没有规则，无法开始运行', 'lockdown-not-kept': '已设置，但没能保存到磁盘：重启后会丢失',
  internal: '服务器出错', 'music-too-large': '文件太大：最大 40 MB', 'music-name': '文件名不对：必须是 MP3、WMA、WAV、OGG 或 FLAC',
  'music-empty': '文件是空的', 'music-exists': '音乐库里已经有同名的文件',
  'music-undecodable': '这个文件不是可以播放的音乐', 'music-unwritable': '音乐库无法写入',
  'music-in-use': '还有规则在用这个文件，不能删除', 'upload-refused': '只有操作员和管理员可以上传',
  'uploads-busy': '别人正在上传，请稍后再试', 'user-name': '用户名是 1 到 32 个字母、数字、点、下划线或减号',
  'password-short': '密码至少要 10 个字符', 'user-missing': '没有这个用户', 'users-unwritable': '用户文件无法写入',
  'user-role': '请选择角色', 'user-exists': '已经有这个用户', 'last-admin': '不能删除或降级最后一个管理员',
  'user-fields': '请填写角色或新密码', 'wrong-current-password': '当前密码不对',
  'feed-address': '地址不对：只能是 http、https 或 webcal 地址，不能带用户名和密码',
  'feed-busy': '正在获取另一个日历，请稍后再试', 'feed-unreachable': '无法获取这个日历：请检查地址和网络',
  'feed-refused': '这个地址的内容不是可用的假日日历', 'feed-missing': '没有这个订阅', 'feed-unwritable': '订阅文件无法写入',
  'speech-voice': '请选择普通话或英语', 'speech-speed': '语速不对', 'speech-refused': '这段文字无法播报：请填写 1000 字节以内的文字',
  offline: '连不上服务器：请检查网络，或等服务重新启动',
};

export class ApiError extends Error {
  constructor(status, data) {
    super(data.error || ('HTTP ' + status));
    this.status = status;
    this.code = data.code || (status === 0 ? 'offline' : '');
    this.data = data;
  }
  // What the page says: the Chinese text of the code, with what the server added when it is Chinese.
  get chinese() {
    const text = MESSAGES[this.code] || ('出错了（' + this.status + '）');
    if (this.code === 'rule-refused' || this.code === 'calendar-refused') return text + '：' + this.message;
    if (this.code === 'music-in-use' && this.data.rules) return text + '：' + this.data.rules.join('、');
    return text;
  }
}

export const session = {
  data: JSON.parse(sessionStorage.getItem('ringvale') || 'null'),
  set(data) { this.data = data; if (data) sessionStorage.setItem('ringvale', JSON.stringify(data)); else sessionStorage.removeItem('ringvale'); },
  can(role) { const order = ['viewer', 'operator', 'admin']; return !!this.data && order.indexOf(this.data.role) >= order.indexOf(role); },
};

let onLoggedOut = () => {};
export function whenLoggedOut(callback) { onLoggedOut = callback; }

export async function call(method, path, body, options = {}) {
  const headers = {};
  if (session.data) headers['X-CSRF-Token'] = session.data.csrf;
  let payload;
  if (body instanceof Blob) { payload = body; headers['Content-Type'] = 'application/octet-stream'; }
  else if (body !== undefined) { payload = JSON.stringify(body); headers['Content-Type'] = 'application/json'; }
  let response;
  try {
    response = await fetch(path, { method, headers, body: payload, credentials: 'same-origin', signal: options.signal });
  } catch (error) {
    throw new ApiError(0, {});
  }
  const data = await response.json().catch(() => ({}));
  if (response.status === 401 && path !== '/api/login' && path !== '/api/password') {
    onLoggedOut(data.code || 'login-required');
  }
  if (!response.ok) throw new ApiError(response.status, data);
  return data;
}

// The message of an error beside what caused it, brought into view.
export function showError(element, error) {
  if (!element) return;
  element.classList.remove('ok');
  element.textContent = error ? (error.chinese || String(error.message || error)) : '';
  if (error) element.scrollIntoView({ block: 'center', behavior: 'smooth' });
}

export function showDone(element, text) {
  if (!element) return;
  element.classList.add('ok');
  element.textContent = text;
}

export function messageOf(code) { return MESSAGES[code] || ''; }
