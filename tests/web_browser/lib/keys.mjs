// The keys the tests press, as the DevTools protocol's Input domain wants
// them (DOM key name, physical code, Windows virtual key code), so the page
// sees the same KeyboardEvent a real keyboard gives.
const named = {
  Tab: { code: 'Tab', windowsVirtualKeyCode: 9 },
  Enter: { code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
  Escape: { code: 'Escape', windowsVirtualKeyCode: 27 },
  Backspace: { code: 'Backspace', windowsVirtualKeyCode: 8 },
  Delete: { code: 'Delete', windowsVirtualKeyCode: 46 },
  Home: { code: 'Home', windowsVirtualKeyCode: 36 },
  End: { code: 'End', windowsVirtualKeyCode: 35 },
  ArrowLeft: { code: 'ArrowLeft', windowsVirtualKeyCode: 37 },
  ArrowUp: { code: 'ArrowUp', windowsVirtualKeyCode: 38 },
  ArrowRight: { code: 'ArrowRight', windowsVirtualKeyCode: 39 },
  ArrowDown: { code: 'ArrowDown', windowsVirtualKeyCode: 40 },
  PageUp: { code: 'PageUp', windowsVirtualKeyCode: 33 },
  PageDown: { code: 'PageDown', windowsVirtualKeyCode: 34 },
  ' ': { code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
  Shift: { code: 'ShiftLeft', windowsVirtualKeyCode: 16 },
  Control: { code: 'ControlLeft', windowsVirtualKeyCode: 17 },
  Alt: { code: 'AltLeft', windowsVirtualKeyCode: 18 },
  Meta: { code: 'MetaLeft', windowsVirtualKeyCode: 91 },
};
for (let n = 1; n <= 12; n++) named[`F${n}`] = { code: `F${n}`, windowsVirtualKeyCode: 111 + n };

const punctuation = { '/': ['Slash', 191], ':': ['Semicolon', 186], '-': ['Minus', 189], '.': ['Period', 190], ',': ['Comma', 188] };

export function keyDefinition(name) {
  if (named[name]) return { key: name, ...named[name] };
  if ([...name].length !== 1) throw new Error(`no key named ${name}`);
  if (/[0-9]/.test(name)) return { key: name, code: `Digit${name}`, windowsVirtualKeyCode: name.charCodeAt(0), text: name };
  if (/[a-z]/i.test(name)) {
    return { key: name, code: `Key${name.toUpperCase()}`, windowsVirtualKeyCode: name.toUpperCase().charCodeAt(0), text: name };
  }
  if (punctuation[name]) {
    const [code, windowsVirtualKeyCode] = punctuation[name];
    return { key: name, code, windowsVirtualKeyCode, text: name };
  }
  // Any other character (accented letters) as text with no physical key.
  return { key: name, text: name };
}
