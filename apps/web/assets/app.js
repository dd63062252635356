// The screen in the browser. The server is authoritative: this page sends
// what the user did (one event at a time, in order) and shows the state the
// server answers with; it keeps nothing of its own but the text being typed.
'use strict';

const csrf = document.querySelector('meta[name="csrf-token"]').content;
const screenBox = document.getElementById('screen');
const statusLine = document.getElementById('status');
const outputs = document.getElementById('outputs');
const scale = 1.25;
const controls = new Map();  // name -> {element, focusable, info}
const dirty = new Set();     // edits typed into and not yet sent
let queue = Promise.resolve();
let pending = 0;
let dialogOpen = 0;

function setBusy() {
  document.body.dataset.state = pending > 0 ? 'busy' : 'idle';
}

function post(event) {
  pending += 1;
  setBusy();
  const run = queue.then(async () => {
    try {
      const response = await fetch('/event', {
        method: 'POST',
        headers: {'Content-Type': 'application/json', 'X-CSRF-Token': csrf},
        body: JSON.stringify(event),
        credentials: 'same-origin',
      });
      const answer = await response.json();
      await handle(answer);
    } catch (error) {
      await showMessage('Sem resposta do servidor: ' + error.message, 'error');
    } finally {
      pending -= 1;
      setBusy();
    }
  });
  queue = run;
  return run;
}

async function handle(answer) {
  if (answer.closed) {
    await showMessage('A sessão terminou. Entre novamente.', 'error');
    window.location.assign('/');
    return;
  }
  if (answer.refused) {
    await showMessage(answer.refused, 'error');
    return;
  }
  const reply = answer.reply || {};
  for (const download of answer.downloads || []) offerDownload(download);
  if (reply.login_error) {
    await showMessage(reply.login_error, 'error');
    return;
  }
  if (reply.dialog) {
    await answerDialog(reply.dialog);
    return;
  }
  if (reply.dialog_error) {
    await showMessage(reply.dialog_error, 'error');
    return;
  }
  if (reply.layout) build(reply.layout);
  if (reply.state) await apply(reply);
  if ((answer.preview || []).length > 0) await showPreview(answer.preview);
  if (reply.error) statusLine.textContent = reply.error;
}

// --- The form, drawn from its description --------------------------------

function px(value) { return Math.round(value * scale) + 'px'; }

function place(element, info) {
  element.classList.add('control');
  element.style.left = px(info.left);
  element.style.top = px(info.top);
  element.style.width = px(info.width);
  element.style.height = px(info.height);
  if (info.font_size) element.style.fontSize = Math.round(info.font_size * 96 / 72 * scale) + 'px';
  if (info.bold) element.style.fontWeight = 'bold';
}

function hiddenLabel(forName, text) {
  const label = document.createElement('label');
  label.htmlFor = forName;
  label.className = 'visually-hidden';
  label.textContent = text;
  label.hidden = false;
  label.style.position = 'absolute';
  label.style.width = '1px';
  label.style.height = '1px';
  label.style.overflow = 'hidden';
  label.style.clipPath = 'inset(50%)';
  return label;
}

function maskLength(mask) {
  const shown = (mask || '').split(';')[0].replace(/[<>!]/g, '');
  return shown.length;
}

function make(info) {
  let element;
  let box;
  switch (info.kind) {
    case 'edit':
    case 'masked':
    case 'date': {
      element = document.createElement('input');
      element.type = 'text';
      element.autocomplete = 'off';
      element.spellcheck = false;
      if (info.kind !== 'edit') element.maxLength = maskLength(info.mask);
      else if (info.max_length > 0) element.maxLength = info.max_length;
      if (info.kind === 'date') element.placeholder = 'dd/mm/aaaa';
      element.addEventListener('input', () => dirty.add(info.name));
      box = element;
      break;
    }
    case 'radio': {
      box = document.createElement('label');
      element = document.createElement('input');
      element.type = 'radio';
      element.name = info.parent || 'form';
      element.setAttribute('aria-label', info.label);
      box.append(element, document.createTextNode(info.caption));
      element.addEventListener('click', (event) => {
        event.preventDefault();
        post({kind: 'click', name: info.name});
      });
      break;
    }
    case 'combo': {
      element = document.createElement('select');
      element.addEventListener('change', () => {
        post({kind: 'select', name: info.name, item: element.value});
      });
      box = element;
      break;
    }
    case 'group': {
      element = document.createElement('div');
      element.setAttribute('role', 'group');
      const caption = document.createElement('span');
      caption.className = 'caption';
      caption.id = info.name + '-caption';
      caption.textContent = info.caption;
      element.setAttribute('aria-labelledby', caption.id);
      element.append(caption);
      box = element;
      break;
    }
    case 'button':
    case 'search': {
      element = document.createElement('button');
      element.type = 'button';
      // As at the desktop, tool and search buttons never take the focus:
      // their work is on keys too.
      element.tabIndex = -1;
      element.textContent = info.caption || (info.kind === 'search' ? '…' : info.hint);
      element.setAttribute('aria-label', info.label || info.hint || info.caption);
      if (info.hint) element.title = info.hint;
      element.addEventListener('mousedown', (event) => event.preventDefault());
      element.addEventListener('click', () => {
        flush();
        post({kind: 'click', name: info.name});
      });
      box = element;
      break;
    }
    case 'label':
      element = document.createElement('span');
      element.textContent = info.caption;
      box = element;
      break;
    default:
      element = document.createElement('div');
      box = element;
  }
  element.id = info.name;
  element.dataset.kind = info.kind;
  place(box, info);
  return {element, box};
}

function build(layout) {
  screenBox.replaceChildren();
  controls.clear();
  document.title = layout.caption;
  screenBox.style.width = px(layout.width);
  screenBox.style.height = px(layout.height);
  screenBox.setAttribute('aria-label', layout.caption);
  screenBox.setAttribute('role', 'form');
  const made = new Map();
  for (const info of layout.controls) {
    const {element, box} = make(info);
    made.set(info.name, {element, box, info});
  }
  for (const [name, {element, box, info}] of made) {
    const parent = info.parent && made.has(info.parent) ? made.get(info.parent).element : screenBox;
    parent.append(box);
    const focusable = info.tab_index >= 0;
    if (['edit', 'masked', 'date', 'combo'].includes(info.kind)) {
      parent.append(hiddenLabel(name, info.label));
    }
    if (focusable) {
      element.addEventListener('focus', () => onFocus(name));
      element.addEventListener('keydown', (event) => onKey(event, name, info));
    }
    controls.set(name, {element, box, info, focusable});
  }
}

// --- State from the server -----------------------------------------------

async function apply(reply) {
  const screen = reply.state.screen;
  if (screen === null) {
    screenBox.replaceChildren();
    statusLine.textContent = 'A tela foi fechada.';
  } else {
    for (const [name, state] of Object.entries(screen.controls)) {
      const control = controls.get(name);
      if (!control) continue;
      const {element, box, info} = control;
      box.hidden = !state.visible;
      if ('disabled' in element) element.disabled = !state.enabled;
      if (info.kind === 'radio') element.checked = Boolean(state.checked);
      if (info.kind === 'combo') {
        const items = (reply.combos || {})[name] || [];
        if (element.options.length !== items.length || [...element.options].some((o, i) => o.value !== items[i])) {
          element.replaceChildren(...items.map((item) => new Option(item, item)));
        }
        element.value = state.text;
      } else if (element.tagName === 'INPUT' && element.type === 'text') {
        if (!dirty.has(name)) element.value = state.text;
      } else if (info.kind === 'label' || info.kind === 'button') {
        if (state.text && element.textContent !== state.text && info.kind === 'label') element.textContent = state.text;
      }
    }
  }
  for (const note of reply.notes || []) statusLine.textContent = note;
  for (const message of reply.state.messages || []) await showMessage(message, 'error');
  if (screen && screen.focused) {
    const control = controls.get(screen.focused);
    if (control && document.activeElement !== control.element && dialogOpen === 0) {
      focusing = true;
      control.element.focus();
      focusing = false;
    }
  }
}

// --- What the user does --------------------------------------------------

let focusing = false;

// The text typed into a field goes to the server whole, before anything
// else the user does.
function flush() {
  for (const name of [...dirty]) {
    dirty.delete(name);
    const control = controls.get(name);
    if (control) post({kind: 'type', name, text: control.element.value});
  }
}

function onFocus(name) {
  if (focusing) return;
  flush();
  post({kind: 'focus', name});
}

const toolKeys = {
  F9: 'sbtPrint',
  'Shift+F9': 'sbtPreview',
  F8: 'sbtSalvarComo',
  'Shift+F8': 'sbtReportEdit',
};

function keyName(event) {
  return (event.shiftKey ? 'Shift+' : '') + event.key;
}

function onKey(event, name, info) {
  const key = keyName(event);
  if (key === 'Tab' || key === 'Shift+Tab') {
    event.preventDefault();
    flush();
    post({kind: 'key', name, key});
  } else if (key === 'F2' || (event.altKey && event.key === 'ArrowDown' && info.kind === 'date')) {
    event.preventDefault();
    if (info.kind === 'date') {
      openCalendar(name);
    } else {
      flush();
      post({kind: 'key', name, key: 'F2'});
    }
  } else if (info.kind === 'radio' && ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'].includes(event.key)) {
    event.preventDefault();
    const group = [...controls.values()].filter((c) => c.info.kind === 'radio' && c.info.parent === info.parent);
    const at = group.findIndex((c) => c.info.name === name);
    const step = event.key === 'ArrowUp' || event.key === 'ArrowLeft' ? -1 : 1;
    const target = group[(at + step + group.length) % group.length];
    post({kind: 'focus', name: target.info.name});
    post({kind: 'click', name: target.info.name});
  } else if (toolKeys[key]) {
    event.preventDefault();
    flush();
    post({kind: 'click', name: toolKeys[key]});
  }
}

document.addEventListener('keydown', (event) => {
  const key = keyName(event);
  if (toolKeys[key] && dialogOpen === 0 && !event.defaultPrevented) {
    event.preventDefault();
    flush();
    post({kind: 'click', name: toolKeys[key]});
  }
});

// --- Dialogs -------------------------------------------------------------

function makeDialog(role, title) {
  const dialog = document.createElement('dialog');
  dialog.setAttribute('role', role);
  const heading = document.createElement('h2');
  heading.id = 'dialog-title-' + Math.random().toString(36).slice(2);
  heading.textContent = title;
  dialog.setAttribute('aria-labelledby', heading.id);
  dialog.append(heading);
  document.body.append(dialog);
  return dialog;
}

function button(text, onClick) {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = text;
  element.addEventListener('click', onClick);
  return element;
}

// Resolves when the dialog closes, with what `finish` was called with.
function run(dialog, setUp) {
  dialogOpen += 1;
  return new Promise((resolve) => {
    let done = false;
    const finish = (value) => {
      if (done) return;
      done = true;
      dialog.close();
      dialog.remove();
      dialogOpen -= 1;
      resolve(value);
    };
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      finish(null);
    });
    setUp(finish);
    dialog.showModal();
  });
}

function showMessage(text, kind) {
  const dialog = makeDialog('alertdialog', kind === 'error' ? 'Atenção' : 'Informação');
  const body = document.createElement('p');
  body.className = 'message-text';
  body.id = dialog.getAttribute('aria-labelledby') + '-text';
  body.textContent = text;
  dialog.setAttribute('aria-describedby', body.id);
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  return run(dialog, (finish) => {
    const ok = button('OK', () => finish(true));
    buttons.append(ok);
    dialog.append(body, buttons);
    dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        finish(true);
      }
    });
    setTimeout(() => ok.focus(), 0);
  });
}

async function answerDialog(dialog) {
  let answer;
  if (dialog.kind === 'pick' || dialog.kind === 'choose') answer = await searchDialog(dialog);
  else if (dialog.kind === 'input') answer = await inputDialog(dialog);
  else if (dialog.kind === 'file') answer = await fileDialog(dialog);
  const event = {kind: dialog.kind};
  if (dialog.kind === 'pick') event.row = answer;
  if (dialog.kind === 'choose') event.codes = answer;
  if (dialog.kind === 'input') event.text = answer;
  if (dialog.kind === 'file') event.format = answer;
  // The answer is the event that goes on: its reply is the next state.
  pending += 1;
  try {
    const response = await fetch('/event', {
      method: 'POST',
      headers: {'Content-Type': 'application/json', 'X-CSRF-Token': csrf},
      body: JSON.stringify(event),
      credentials: 'same-origin',
    });
    await handle(await response.json());
  } finally {
    pending -= 1;
    setBusy();
  }
}

async function fetchRows(offset, count) {
  const response = await fetch('/event', {
    method: 'POST',
    headers: {'Content-Type': 'application/json', 'X-CSRF-Token': csrf},
    body: JSON.stringify({kind: 'rows', offset, count}),
    credentials: 'same-origin',
  });
  const answer = await response.json();
  return answer.reply && answer.reply.rows ? answer.reply.rows.rows : [];
}

function searchDialog(request) {
  const dialog = makeDialog('dialog', request.title);
  const many = request.kind === 'choose';
  const rows = request.rows.slice();
  const chosen = new Set(request.preselected);
  let current = rows.length > 0 ? 0 : -1;
  let loading = false;
  const box = document.createElement('div');
  box.className = 'rows';
  const table = document.createElement('table');
  table.setAttribute('role', 'grid');
  table.setAttribute('aria-label', request.title);
  table.setAttribute('aria-rowcount', String(request.count + 1));
  table.setAttribute('aria-multiselectable', many ? 'true' : 'false');
  const head = table.createTHead().insertRow();
  if (many) head.append(Object.assign(document.createElement('th'), {textContent: 'Marcar'}));
  for (const column of request.columns) {
    const th = document.createElement('th');
    th.textContent = column.title;
    head.append(th);
  }
  const body = table.createTBody();
  const counter = document.createElement('p');
  counter.setAttribute('role', 'status');
  const addRows = (list, from) => {
    list.forEach((cells, i) => {
      const index = from + i;
      const tr = body.insertRow();
      tr.dataset.row = String(index);
      tr.setAttribute('aria-rowindex', String(index + 2));
      tr.setAttribute('aria-selected', 'false');
      if (many) {
        const td = tr.insertCell();
        const check = document.createElement('input');
        check.type = 'checkbox';
        check.checked = chosen.has(index);
        check.setAttribute('aria-label', cells[request.key_column] || '');
        check.addEventListener('change', () => (check.checked ? chosen.add(index) : chosen.delete(index)));
        td.append(check);
      }
      for (const cell of cells) tr.insertCell().textContent = cell;
      tr.addEventListener('click', () => select(index));
    });
    counter.textContent = rows.length + ' de ' + request.count + ' linhas';
  };
  const more = async () => {
    if (loading || rows.length >= request.count) return;
    loading = true;
    const page = await fetchRows(rows.length, 200);
    const from = rows.length;
    rows.push(...page);
    addRows(page, from);
    loading = false;
  };
  const select = (index) => {
    const before = body.querySelector('tr[aria-selected="true"]');
    if (before) before.setAttribute('aria-selected', 'false');
    current = index;
    const tr = body.querySelector('tr[data-row="' + index + '"]');
    if (tr) {
      tr.setAttribute('aria-selected', 'true');
      tr.scrollIntoView({block: 'nearest'});
    }
  };
  box.addEventListener('scroll', () => {
    if (box.scrollTop + box.clientHeight > box.scrollHeight - 200) more();
  });
  addRows(rows, 0);
  box.append(table);
  if (request.count === 0) {
    const empty = document.createElement('p');
    empty.className = 'message-text';
    empty.textContent = request.empty_text;
    dialog.append(empty);
  } else {
    dialog.append(box, counter);
  }
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  dialog.append(buttons);
  return run(dialog, (finish) => {
    const confirm = async () => {
      if (!many) {
        finish(current >= 0 ? current + 1 : null);
        return;
      }
      // Rows chosen before the list came this far are read first.
      for (const index of chosen) {
        while (index >= rows.length && rows.length < request.count) await more();
      }
      finish([...chosen].sort((a, b) => a - b).map((index) => rows[index][request.key_column]));
    };
    if (many) {
      buttons.append(button('Marcar todos', async () => {
        while (rows.length < request.count) await more();
        rows.forEach((_, index) => chosen.add(index));
        body.querySelectorAll('input[type="checkbox"]').forEach((check) => { check.checked = true; });
      }));
      buttons.append(button('Limpar', () => {
        chosen.clear();
        body.querySelectorAll('input[type="checkbox"]').forEach((check) => { check.checked = false; });
      }));
    }
    buttons.append(button('OK', confirm), button('Cancelar', () => finish(null)));
    dialog.addEventListener('keydown', async (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        confirm();
      } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const next = Math.max(0, Math.min(request.count - 1, current + (event.key === 'ArrowDown' ? 1 : -1)));
        while (next >= rows.length && rows.length < request.count) await more();
        select(next);
      } else if (event.key === ' ' && many && current >= 0 && event.target.tagName !== 'INPUT') {
        event.preventDefault();
        const tr = body.querySelector('tr[data-row="' + current + '"] input');
        if (tr) {
          tr.checked = !tr.checked;
          tr.checked ? chosen.add(current) : chosen.delete(current);
        }
      }
    });
    if (current >= 0) select(current);
    setTimeout(() => (buttons.querySelector('button') || dialog).focus(), 0);
  });
}

function inputDialog(request) {
  const dialog = makeDialog('dialog', request.title);
  const label = document.createElement('label');
  label.htmlFor = 'dialog-input';
  label.className = 'message-text';
  label.textContent = request.prompt;
  const input = document.createElement('input');
  input.id = 'dialog-input';
  input.type = 'text';
  input.value = request.initial;
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  dialog.append(label, input, buttons);
  return run(dialog, (finish) => {
    buttons.append(button('OK', () => finish(input.value)), button('Cancelar', () => finish(null)));
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        finish(input.value);
      }
    });
    setTimeout(() => input.focus(), 0);
  });
}

function fileDialog(request) {
  const dialog = makeDialog('dialog', request.title || 'Salvar como');
  const text = document.createElement('p');
  text.className = 'message-text';
  text.textContent = 'Formato do arquivo:';
  const group = document.createElement('div');
  group.setAttribute('role', 'radiogroup');
  group.setAttribute('aria-label', 'Formato do arquivo');
  const names = {pdf: 'PDF', xlsx: 'Planilha XLSX', csv: 'CSV', html: 'HTML'};
  const formats = (request.formats || []).filter((f) => names[f]);
  formats.forEach((format, i) => {
    const label = document.createElement('label');
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'format';
    radio.value = format;
    radio.checked = i === 0;
    label.append(radio, document.createTextNode(' ' + names[format]));
    group.append(label, document.createElement('br'));
  });
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  dialog.append(text, group, buttons);
  return run(dialog, (finish) => {
    const chosen = () => (group.querySelector('input:checked') || {}).value || null;
    buttons.append(button('Salvar', () => finish(chosen())), button('Cancelar', () => finish(null)));
    dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        finish(chosen());
      }
    });
    setTimeout(() => (group.querySelector('input:checked') || dialog).focus(), 0);
  });
}

function offerDownload(download) {
  const link = document.createElement('a');
  link.href = download.url;
  link.download = download.name;
  link.textContent = 'Baixar ' + download.name;
  outputs.append(link);
  link.click();
}

function showPreview(pages) {
  const dialog = makeDialog('dialog', 'Visualizar');
  dialog.classList.add('preview');
  const counter = document.createElement('p');
  counter.setAttribute('role', 'status');
  const image = document.createElement('img');
  let at = 0;
  const show = () => {
    image.src = pages[at];
    image.alt = 'Página ' + (at + 1) + ' de ' + pages.length;
    counter.textContent = 'página ' + (at + 1) + ' de ' + pages.length;
  };
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  dialog.append(counter, image, buttons);
  return run(dialog, (finish) => {
    buttons.append(
      button('Anterior', () => { at = Math.max(0, at - 1); show(); }),
      button('Próxima', () => { at = Math.min(pages.length - 1, at + 1); show(); }),
      button('Fechar', () => finish(true)));
    dialog.addEventListener('keydown', (event) => {
      if (event.key === 'PageDown') { at = Math.min(pages.length - 1, at + 1); show(); }
      if (event.key === 'PageUp') { at = Math.max(0, at - 1); show(); }
    });
    show();
    setTimeout(() => buttons.lastChild.focus(), 0);
  });
}

// --- The calendar of a date field ----------------------------------------

const monthNames = ['janeiro', 'fevereiro', 'março', 'abril', 'maio', 'junho', 'julho', 'agosto', 'setembro',
  'outubro', 'novembro', 'dezembro'];

function openCalendar(name) {
  const field = controls.get(name).element;
  const typed = /^(\d\d)\/(\d\d)\/(\d{4})$/.exec(field.value.trim());
  let day = typed ? new Date(Number(typed[3]), Number(typed[2]) - 1, Number(typed[1])) : new Date();
  const dialog = makeDialog('dialog', 'Calendário');
  dialog.classList.add('calendar');
  const title = document.createElement('p');
  title.setAttribute('role', 'status');
  const grid = document.createElement('table');
  grid.setAttribute('role', 'grid');
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  dialog.append(title, grid, buttons);
  const two = (n) => String(n).padStart(2, '0');
  run(dialog, (finish) => {
    const draw = () => {
      title.textContent = monthNames[day.getMonth()] + ' de ' + day.getFullYear();
      grid.replaceChildren();
      const head = grid.insertRow();
      for (const d of ['D', 'S', 'T', 'Q', 'Q', 'S', 'S']) head.append(Object.assign(document.createElement('th'), {textContent: d}));
      const first = new Date(day.getFullYear(), day.getMonth(), 1);
      let row = grid.insertRow();
      for (let i = 0; i < first.getDay(); i++) row.insertCell();
      const last = new Date(day.getFullYear(), day.getMonth() + 1, 0).getDate();
      for (let d = 1; d <= last; d++) {
        if (row.cells.length === 7) row = grid.insertRow();
        const b = button(String(d), () => finish(new Date(day.getFullYear(), day.getMonth(), d)));
        b.tabIndex = d === day.getDate() ? 0 : -1;
        b.setAttribute('aria-label', d + ' de ' + monthNames[day.getMonth()] + ' de ' + day.getFullYear());
        if (d === day.getDate()) b.setAttribute('aria-current', 'date');
        row.insertCell().append(b);
      }
      const current = grid.querySelector('[aria-current="date"]');
      if (current) current.focus();
    };
    const move = (days) => {
      day = new Date(day.getFullYear(), day.getMonth(), day.getDate() + days);
      draw();
    };
    dialog.addEventListener('keydown', (event) => {
      const steps = {ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7};
      if (steps[event.key]) { event.preventDefault(); move(steps[event.key]); }
      if (event.key === 'PageUp') { event.preventDefault(); day = new Date(day.getFullYear(), day.getMonth() - 1, 1); draw(); }
      if (event.key === 'PageDown') { event.preventDefault(); day = new Date(day.getFullYear(), day.getMonth() + 1, 1); draw(); }
      if (event.key === 'Enter') { event.preventDefault(); finish(day); }
    });
    buttons.append(button('Cancelar', () => finish(null)));
    draw();
  }).then((chosen) => {
    field.focus();
    if (!chosen) return;
    field.value = two(chosen.getDate()) + '/' + two(chosen.getMonth() + 1) + '/' + chosen.getFullYear();
    dirty.delete(name);
    post({kind: 'type', name, text: field.value});
  });
}

post({kind: 'open'});
