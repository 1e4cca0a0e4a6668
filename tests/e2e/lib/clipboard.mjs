// What the system clipboard holds, read the way a user reads it: a real
// Ctrl+V into a scratch text field of the page, so WebKit pastes from the
// desktop's clipboard. Call it while no dialog holds the focus.
const CONTROL = '\uE009';

export async function clipboardText(app) {
  await app.execute(
    `const probe = document.createElement('textarea');
     probe.id = 'vl-paste-probe';
     probe.style.cssText = 'position:fixed;left:0;bottom:0;width:40px;height:20px;z-index:2147483647;';
     document.body.appendChild(probe);
     probe.focus();`,
  );
  try {
    await app.session('POST', '/actions', {
      actions: [
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            { type: 'keyDown', value: CONTROL },
            { type: 'keyDown', value: 'v' },
            { type: 'keyUp', value: 'v' },
            { type: 'keyUp', value: CONTROL },
          ],
        },
      ],
    });
    await app.session('DELETE', '/actions');
    return await app.execute(`return document.getElementById('vl-paste-probe').value;`);
  } finally {
    await app.execute(`document.getElementById('vl-paste-probe')?.remove();`);
  }
}
