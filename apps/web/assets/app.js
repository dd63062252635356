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
let answering = 0;  // dialogs the user answered, still asking the server

const cancelButton = document.getElementById('cancel-run');
let running = 0;  // events that run a report, waiting for their answer

// "idle": nothing of this page's waits on the server; an open dialog waits
// for the user, and what is queued behind it is not sent yet.
function setBusy() {
  document.body.dataset.state = pending > 0 && (dialogOpen === 0 || answering > 0) ? 'busy' : 'idle';
  cancelButton.hidden = running === 0;
  if (running > 0) watchProgress();
}

// While a report runs, what the server says of it: rows read, then
// "página N de M" as the pages are painted.
let watching = false;
async function watchProgress() {
  if (watching) return;
  watching = true;
  let seq = 0;
  try {
    while (running > 0) {
      const response = await fetch('/events?after=' + seq, {credentials: 'same-origin'});
      const news = await response.json();
      if (news.closed || typeof news.seq !== 'number') break;
      seq = news.seq;
      const progress = news.progress;
      if (news.waiting) statusLine.textContent = 'Aguardando a vez de gerar o relatório…';
      else if (progress && progress.pages > 0) statusLine.textContent = 'página ' + progress.page + ' de ' + progress.pages;
      else if (progress) statusLine.textContent = progress.rows + ' linhas lidas';
    }
  } catch (error) {
    // The answer of the run itself says what became of it.
  } finally {
    watching = false;
  }
}

cancelButton.addEventListener('click', () => {
  fetch('/cancel', {method: 'POST', headers: {'X-CSRF-Token': csrf}, credentials: 'same-origin'});
});

const reportButtons = new Set(['sbtPrint', 'sbtPreview', 'sbtReportEdit']);
function runsReport(event) {
  return (event.kind === 'click' && reportButtons.has(event.name)) || (event.kind === 'file' && event.format);
}

function post(event) {
  pending += 1;
  setBusy();
  const run = queue.then(async () => {
    const report = runsReport(event);
    if (report) running += 1;
    setBusy();
    try {
      const response = await fetch('/event', {
        method: 'POST',
        headers: {'Content-Type': 'application/json', 'X-CSRF-Token': csrf},
        body: JSON.stringify(event),
        credentials: 'same-origin',
      });
      const answer = await response.json();
      // A session the server closed (idle, logged out elsewhere): to the login.
      if (response.status === 401) answer.closed = true;
      await handle(answer);
    } catch (error) {
      await showMessage('Sem resposta do servidor: ' + error.message, 'error');
    } finally {
      if (report) running -= 1;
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
  if (answer.designer) await showDesignerData(answer.designer);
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
  // A page loaded while a dialog waited got the dialog first: the form now.
  if (!reply.layout && controls.size === 0 && reply.state && reply.state.screen) post({kind: 'open'});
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

// The tool buttons are too small for their words: a sign, the words in
// the hint and the accessible name.
function symbolFor(hint) {
  const signs = [['Imprimir', '\u{1F5A8}'], ['Visualizar', '\u{1F50D}'], ['Salvar', '\u2913'], ['Editar', '\u270E']];
  const found = signs.find(([word]) => hint.startsWith(word));
  return found ? found[1] : hint.slice(0, 1);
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
      box.className = 'radio-box';
      element = document.createElement('input');
      element.type = 'radio';
      element.name = info.parent || 'form';
      element.setAttribute('aria-label', info.label);
      box.append(element, document.createTextNode(info.caption));
      box.dataset.caption = info.caption;
      element.addEventListener('click', (event) => {
        event.preventDefault();
        // A "Lista" is no Tab stop and takes no focus event: the field being
        // edited is left here, before the click, as the desktop leaves it.
        flush();
        post({kind: 'click', name: info.name});
      });
      break;
    }
    case 'combo': {
      element = document.createElement('select');
      element.addEventListener('change', () => {
        flush();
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
      const shortcut = Object.keys(toolKeys).find((key) => toolKeys[key] === info.name);
      // The desktop's hint names its own shortcut; the page's are others.
      const hint = (info.hint || '').replace(/\s*\(Ctrl\+[^)]*\)\s*$/, '') + (shortcut ? ' (' + shortcut + ')' : '');
      element.textContent = info.caption || (info.kind === 'search' ? '…' : symbolFor(hint));
      element.setAttribute('aria-label', info.kind === 'search' ? info.label : info.caption || hint);
      if (hint) element.title = hint;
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
    if (focusable) element.addEventListener('focus', () => onFocus(name));
    // A radio that is no Tab stop still gets the focus from the module (the
    // arrows check it): its keys work there as on the others.
    if (focusable || info.kind === 'radio') element.addEventListener('keydown', (event) => onKey(event, name, info));
    controls.set(name, {element, box, info, focusable});
  }
}

// --- State from the server -----------------------------------------------

// Each search button's last choice, under the button's name and under the
// name of the control it fills.
function chosenByControl(chosen) {
  const byControl = new Map();
  for (const [button, choice] of Object.entries(chosen)) {
    byControl.set(button, choice);
    if (choice.associate) byControl.set(choice.associate, choice);
  }
  return byControl;
}

async function apply(reply) {
  const screen = reply.state.screen;
  if (screen === null) {
    screenBox.replaceChildren();
    statusLine.textContent = 'A tela foi fechada.';
  } else {
    const chosen = chosenByControl(reply.chosen || {});
    for (const [name, state] of Object.entries(screen.controls)) {
      const control = controls.get(name);
      if (!control) continue;
      const {element, box, info} = control;
      box.hidden = !state.visible;
      // What a search chose stands in for the hint of its button and of the
      // control it fills.
      const choice = chosen.get(name);
      const hint = choice ? choice.summary : (reply.hints || {})[name];
      if (info.kind !== 'button') {
        if (hint !== undefined) element.title = hint;
        else if (control.showsChoice) element.removeAttribute('title');
        // A radio's caption beside it shows the same hint.
        if (info.kind === 'radio') box.title = element.title;
      }
      control.showsChoice = Boolean(choice);
      if ('disabled' in element) element.disabled = !state.enabled;
      if (info.kind === 'radio') {
        element.checked = Boolean(state.checked);
        // How many the list holds, in sight beside "Lista" and in its name.
        const counted = state.checked && choice && choice.count > 0;
        const count = counted ? ' (' + choice.count.toLocaleString('pt-BR') + ')' : '';
        box.lastChild.textContent = box.dataset.caption + count;
        element.setAttribute('aria-label', info.label + count);
      }
      if (info.kind === 'combo') {
        const items = (reply.combos || {})[name] || [];
        if (element.options.length !== items.length || [...element.options].some((o, i) => o.value !== items[i])) {
          element.replaceChildren(...items.map((item) => new Option(item, item)));
        }
        element.value = state.text;
      } else if (element.tagName === 'INPUT' && element.type === 'text') {
        const shown = (reply.display || {})[name];
        const blank = state.text.trim() === '';
        if (!dirty.has(name)) element.value = typeof shown === 'string' && !blank ? shown.trimEnd() : state.text;
      } else if (info.kind === 'label' || info.kind === 'button') {
        if (state.text && element.textContent !== state.text && info.kind === 'label') element.textContent = state.text;
      }
    }
  }
  moduleFocus = screen ? screen.focused || null : null;
  for (const note of reply.notes || []) statusLine.textContent = note;
  for (const message of reply.state.messages || []) await showMessage(message, 'error');
  if (dialogOpen === 0) focusModule();
}

// Where the module has its focus, as the server last told it.
let moduleFocus = null;

// The browser's focus to the module's, without telling the server: it
// moved nothing there.
function focusModule() {
  const control = moduleFocus && controls.get(moduleFocus);
  if (!control || document.activeElement === control.element) return;
  focusing = true;
  control.element.focus();
  focusing = false;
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

// Enter on a dialog's button is that button's (Cancelar cancels), not the
// dialog's own Enter.
function onButton(event) {
  return event.target instanceof HTMLButtonElement;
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
      // Closing gives the focus back to what had it when the dialog opened;
      // the module may have moved its focus since, and its focus wins.
      focusing = true;
      try {
        dialog.close();
        dialog.remove();
      } finally {
        focusing = false;
      }
      dialogOpen -= 1;
      if (dialogOpen === 0) focusModule();
      setBusy();
      resolve(value);
    };
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      finish(null);
    });
    setUp(finish);
    dialog.showModal();
    setBusy();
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
  const report = runsReport(event);
  if (report) running += 1;
  setBusy();
  try {
    const response = await fetch('/event', {
      method: 'POST',
      headers: {'Content-Type': 'application/json', 'X-CSRF-Token': csrf},
      body: JSON.stringify(event),
      credentials: 'same-origin',
    });
    await handle(await response.json());
  } finally {
    if (report) running -= 1;
    pending -= 1;
    setBusy();
  }
}

async function askRows(event) {
  const response = await fetch('/event', {
    method: 'POST',
    headers: {'Content-Type': 'application/json', 'X-CSRF-Token': csrf},
    body: JSON.stringify(event),
    credentials: 'same-origin',
  });
  const answer = await response.json();
  return answer.reply && answer.reply.rows ? answer.reply.rows : {count: 0, rows: [], numbers: []};
}

// A search list: its rows come from the server a page at a time, typing
// in the filter cuts them to the rows holding the text; the answer names
// rows by their place in the whole list, as the server counts them.
function searchDialog(request) {
  const dialog = makeDialog('dialog', request.title);
  const many = request.kind === 'choose';
  const chosen = new Set(request.preselected.map((index) => index + 1));  // row numbers
  const codes = new Map();  // row number -> its key
  let view = {count: request.count, rows: [], numbers: []};
  let current = -1;  // position in the view
  let loading = false;
  // The list's questions go to the server one after another, and the answer
  // only once the last has come back: a page of rows asked by a scroll must
  // not cross a filter's, nor arrive after the dialog was answered.
  let asked = Promise.resolve();
  // (A question given as a function is made when its turn comes.)
  const ask = (event) => {
    const reply = asked.then(() => askRows(typeof event === 'function' ? event() : event));
    asked = reply.catch(() => {});
    return reply;
  };
  const filter = document.createElement('input');
  filter.type = 'search';
  filter.setAttribute('aria-label', 'Filtrar ' + request.title);
  filter.placeholder = 'Filtrar';
  const box = document.createElement('div');
  box.className = 'rows';
  const table = document.createElement('table');
  table.setAttribute('role', 'grid');
  table.setAttribute('aria-label', request.title);
  table.setAttribute('aria-multiselectable', many ? 'true' : 'false');
  const head = table.createTHead().insertRow();
  if (many) head.append(Object.assign(document.createElement('th'), {textContent: 'Marcar'}));
  for (const column of request.columns) head.append(Object.assign(document.createElement('th'), {textContent: column.title}));
  const body = table.createTBody();
  const counter = document.createElement('p');
  counter.setAttribute('role', 'status');
  const addRows = (page) => {
    page.rows.forEach((cells, i) => {
      const number = page.numbers[i];
      const at = view.rows.length;
      view.rows.push(cells);
      view.numbers.push(number);
      codes.set(number, cells[request.key_column]);
      const tr = body.insertRow();
      tr.dataset.at = String(at);
      tr.setAttribute('aria-rowindex', String(at + 2));
      tr.setAttribute('aria-selected', 'false');
      if (many) {
        const check = document.createElement('input');
        check.type = 'checkbox';
        check.checked = chosen.has(number);
        check.setAttribute('aria-label', cells[request.key_column] || '');
        check.addEventListener('change', () => (check.checked ? chosen.add(number) : chosen.delete(number)));
        tr.insertCell().append(check);
      }
      for (const cell of cells) tr.insertCell().textContent = cell;
      tr.addEventListener('click', () => select(at));
    });
    table.setAttribute('aria-rowcount', String(view.count + 1));
    counter.textContent = view.rows.length + ' de ' + view.count + ' linhas';
  };
  const more = async () => {
    if (loading || view.rows.length >= view.count) return;
    loading = true;
    try {
      addRows(await ask(() => ({kind: 'rows', offset: view.rows.length, count: 200})));
    } finally {
      loading = false;
    }
  };
  const select = (at) => {
    const before = body.querySelector('tr[aria-selected="true"]');
    if (before) before.setAttribute('aria-selected', 'false');
    current = at;
    const tr = body.querySelector('tr[data-at="' + at + '"]');
    if (tr) {
      tr.setAttribute('aria-selected', 'true');
      tr.scrollIntoView({block: 'nearest'});
    }
  };
  let filtering = Promise.resolve();
  filter.addEventListener('input', () => {
    const text = filter.value;
    filtering = filtering.then(async () => {
      if (text !== filter.value) return;  // a later keystroke asks again
      const page = await ask({kind: 'filter', text});
      body.replaceChildren();
      view = {count: page.count, rows: [], numbers: []};
      addRows(page);
      select(view.rows.length > 0 ? 0 : -1);
    });
  });
  box.addEventListener('scroll', () => {
    if (box.scrollTop + box.clientHeight > box.scrollHeight - 200) more();
  });
  addRows({count: request.count, rows: request.rows, numbers: request.numbers});
  box.append(table);
  if (request.count === 0) {
    const empty = document.createElement('p');
    empty.className = 'message-text';
    empty.textContent = request.empty_text;
    dialog.append(empty);
  } else {
    dialog.append(filter, box, counter);
  }
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  dialog.append(buttons);
  return run(dialog, (finish) => {
    const confirm = async () => {
      // Answered, though still open while its last questions come back:
      // the page is not idle until the answer is sent.
      answering += 1;
      setBusy();
      try {
        await answer();
      } finally {
        answering -= 1;
        setBusy();
      }
    };
    const answer = async () => {
      await filtering;
      await asked;
      if (!many) {
        finish(current >= 0 ? view.numbers[current] : null);
        return;
      }
      // Rows chosen before their page came (a list's preselection) are
      // read for their keys first.
      const missing = [...chosen].filter((number) => !codes.has(number));
      if (missing.length > 0) {
        await ask({kind: 'filter', text: ''});
        for (const number of missing) {
          const page = await ask({kind: 'rows', offset: number - 1, count: 1});
          page.numbers.forEach((n, i) => codes.set(n, page.rows[i][request.key_column]));
        }
      }
      finish([...chosen].sort((a, b) => a - b).map((number) => codes.get(number)));
    };
    if (many) {
      buttons.append(button('Marcar todos', async () => {
        await filtering;
        while (view.rows.length < view.count) await more();
        view.numbers.forEach((number) => chosen.add(number));
        body.querySelectorAll('input[type="checkbox"]').forEach((check) => { check.checked = true; });
      }));
      buttons.append(button('Limpar', () => {
        chosen.clear();
        body.querySelectorAll('input[type="checkbox"]').forEach((check) => { check.checked = false; });
      }));
    }
    buttons.append(button('OK', confirm), button('Cancelar', () => finish(null)));
    dialog.addEventListener('keydown', async (event) => {
      if (event.key === 'Enter' && !onButton(event)) {
        event.preventDefault();
        confirm();
      } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        if (view.count === 0) return;
        const next = Math.max(0, Math.min(view.count - 1, current + (event.key === 'ArrowDown' ? 1 : -1)));
        while (next >= view.rows.length && view.rows.length < view.count) await more();
        select(next);
      } else if (event.key === ' ' && many && current >= 0 && event.target !== filter) {
        event.preventDefault();
        const check = body.querySelector('tr[data-at="' + current + '"] input');
        if (check) {
          check.checked = !check.checked;
          const number = view.numbers[current];
          check.checked ? chosen.add(number) : chosen.delete(number);
        }
      }
    });
    if (view.rows.length > 0) select(0);
    setTimeout(() => (request.count > 0 ? filter : buttons.querySelector('button')).focus(), 0);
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
      if (event.key === 'Enter' && !onButton(event)) {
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

// The designer's "Dados": what each query reads with the screen's filters,
// to look at only (the definition is edited at the desktop).
function showDesignerData(designer) {
  const dialog = makeDialog('dialog', 'Dados (com os filtros da tela) — ' + designer.title);
  for (const query of designer.queries) {
    const heading = document.createElement('h3');
    heading.textContent = query.name + ' (' + query.total_rows + ' linhas)';
    const sql = document.createElement('pre');
    sql.textContent = query.sql;
    const box = document.createElement('div');
    box.className = 'rows';
    const table = document.createElement('table');
    table.setAttribute('role', 'grid');
    table.setAttribute('aria-readonly', 'true');
    table.setAttribute('aria-label', query.name);
    const head = table.createTHead().insertRow();
    for (const column of query.columns) head.append(Object.assign(document.createElement('th'), {textContent: column}));
    const body = table.createTBody();
    for (const row of query.rows) {
      const tr = body.insertRow();
      for (const cell of row) tr.insertCell().textContent = cell;
    }
    box.append(table);
    dialog.append(heading, sql, box);
  }
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  dialog.append(buttons);
  return run(dialog, (finish) => {
    const close = button('Fechar', () => finish(true));
    buttons.append(close);
    setTimeout(() => close.focus(), 0);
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
      if (event.key === 'Enter' && !onButton(event)) { event.preventDefault(); finish(day); }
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
