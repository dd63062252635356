// What a screen reader reads in the browser, from Chromium's own
// accessibility tree (Accessibility.getFullAXTree): every control the
// user can reach has a name of its own and the role of what it is, with
// the names the desktop gives (tests/desktop/accessibility_test.cpp), and
// the search list names its parts. Saves the screenshots of the screen and
// of a search list for the documentation.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Server } from './lib/server.mjs';
import { openScreen, waitDialog, answerDialog } from './lib/screen.mjs';

// The role Chromium gives each kind of the screen's controls.
const roles = {
  edit: 'textbox', masked: 'textbox', date: 'textbox', radio: 'radio', search: 'button', button: 'button',
  combo: 'combobox',
};
const names = {
  medFilial: 'Filial', edtFilial: 'Nome da filial', depIni: 'Período de', depFin: 'Período até',
  medHoraIni: 'Horário de Administração de', medHoraFim: 'Horário de Administração até',
  rbtTodosServico: 'Serviço: Todos', rbtListaDieta: 'Dieta: Lista', btpFilial: 'Pesquisar Filial',
  btpServico: 'Pesquisar Serviço', sbtPrint: 'Imprimir', sbtReportEdit: 'Editar relatório', cbbReportNames: 'Relatório',
};

// Each element the selector finds, with the accessibility node Chromium
// made of it: { id, kind, role, name, ignored }.
async function accessibleControls(page, selector) {
  const nodes = await page.accessibilityTree();
  const byBackend = new Map(nodes.filter((n) => n.backendDOMNodeId).map((n) => [n.backendDOMNodeId, n]));
  const { root } = await page.send('DOM.getDocument', { depth: 0 });
  const { nodeIds } = await page.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector });
  const found = [];
  for (const nodeId of nodeIds) {
    const { node } = await page.send('DOM.describeNode', { nodeId });
    const attributes = Object.fromEntries(node.attributes.reduce((pairs, v, i, all) => (i % 2 ? pairs : [...pairs, [v, all[i + 1]]]), []));
    const ax = byBackend.get(node.backendNodeId);
    found.push({ id: attributes.id, kind: attributes['data-kind'], role: ax?.role?.value, name: ax?.name?.value ?? '',
      ignored: ax ? !!ax.ignored : true });
  }
  return found;
}

describe('accessibility tree', () => {
  let server;
  let session;
  const shots = process.env.VMQ_WEB_SCREENSHOTS;
  before(async () => {
    server = await Server.start();
    session = await openScreen(server);
    if (shots) mkdirSync(shots, { recursive: true });
  });
  after(async () => {
    await session?.close();
    await server?.stop();
  });

  test('every control of the screen has its own name and its role', async () => {
    const all = await accessibleControls(session.page, '[data-kind]');
    const reachable = all.filter((c) => roles[c.kind]);
    assert.ok(reachable.length >= 15, `only ${reachable.length} controls found`);
    const seen = new Map();
    for (const control of reachable) {
      assert.equal(control.ignored, false, `${control.id} is not in the tree`);
      assert.equal(control.role, roles[control.kind], `${control.id} (${control.kind})`);
      assert.notEqual(control.name, '', `${control.id} has no name`);
      assert.ok(!seen.has(control.name), `${control.id} shares its name "${control.name}" with ${seen.get(control.name)}`);
      seen.set(control.name, control.id);
    }
    // A group with a caption is read by it (the radios' "Serviço", "Dieta").
    for (const group of all.filter((c) => c.kind === 'group')) {
      const caption = await session.page.evaluate(`document.getElementById(${JSON.stringify(group.id)}).querySelector(':scope > .caption')?.textContent ?? ''`);
      if (caption) assert.deepEqual([group.role, group.name], ['group', caption], group.id);
    }
    // The page's tool buttons add their own key to the name ("Imprimir
    // (F9)"): the desktop's keys are the browser's there.
    for (const [id, name] of Object.entries(names)) {
      const found = all.find((c) => c.id === id)?.name ?? '';
      assert.ok(found === name || (id.startsWith('sbt') && new RegExp(`^${name} \\((Shift\\+)?F\\d+\\)$`).test(found)),
        `${id} is named "${found}", not "${name}"`);
    }
    if (shots) await session.page.screenshot(join(shots, 'web-screen.png'));
  });

  test('the search list is a named dialog with a named grid and buttons', async () => {
    const { page } = session;
    await page.click('#rbtListaServico');
    await page.waitIdle();
    await page.click('#btpServico');
    const dialog = await waitDialog(page);
    assert.equal(dialog.role, 'dialog');
    assert.ok(dialog.buttons.includes('OK') && dialog.buttons.includes('Cancelar'), dialog.buttons.join(', '));
    const parts = await accessibleControls(page, 'dialog[open], dialog[open] [role=grid], dialog[open] [role=listbox], dialog[open] button, dialog[open] input');
    for (const part of parts) assert.notEqual(part.name, '', `${part.role} of the search list has no name`);
    assert.ok(parts.some((p) => p.role === 'grid' || p.role === 'listbox'), 'the list has no grid or listbox');
    if (shots) await page.screenshot(join(shots, 'web-search.png'));
    await answerDialog(page, 'Cancelar');
  });
});
