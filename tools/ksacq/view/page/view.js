'use strict';
// The live view: pulls the newest frame when the last one is drawn, polls the measures, and
// builds the parameters panel from the catalogue. Every request carries the page's token.
const token = new URLSearchParams(location.search).get('token') || '';
const headers = {'X-View-Token': token};
const $ = (id) => document.getElementById(id);

async function getJson(path) {
  const response = await fetch(path, {headers, cache: 'no-store'});
  if (!response.ok) throw new Error(path + ': ' + response.status + ' ' + await response.text());
  return response.json();
}

async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST', cache: 'no-store',
    headers: {...headers, 'Content-Type': 'application/json'},
    body: JSON.stringify(body || {}),
  });
  try {
    return await response.json();
  } catch (e) {
    return {ok: false, status: response.status, message: response.statusText};
  }
}

function answerText(answer) {
  if (answer.ok) return 'done';
  let text = 'refused' + (answer.status ? ' (status ' + answer.status + ')' : '') + ': ' +
      answer.message;
  if (answer.details && answer.details.fix) text += ' — ' + answer.details.fix;
  return text;
}

function show(element, answer, extra) {
  element.textContent = answerText(answer) + (answer.ok && extra ? extra : '');
  element.className = answer.ok ? 'answer' : 'refused';
}

// The picture: the frame scaled to the window, or 1:1, zoomed with the wheel, panned by dragging.
const canvas = $('frame');
const view = {bitmap: null, fit: true, scale: 1, x: 0, y: 0, region: null, drawing: null};
let stats = null;

function layout() {
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(canvas.clientWidth * ratio);
  canvas.height = Math.round(canvas.clientHeight * ratio);
  if (view.fit && view.bitmap) {
    const w = view.bitmap.width, h = view.bitmap.height;
    view.scale = Math.min(canvas.width / w, canvas.height / h);
    view.x = (canvas.width - w * view.scale) / 2;
    view.y = (canvas.height - h * view.scale) / 2;
  }
}

function toImage(event) {
  const ratio = window.devicePixelRatio || 1;
  const rect = canvas.getBoundingClientRect();
  return {x: ((event.clientX - rect.left) * ratio - view.x) / view.scale,
          y: ((event.clientY - rect.top) * ratio - view.y) / view.scale};
}

function draw() {
  const context = canvas.getContext('2d');
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.fillStyle = '#111';
  context.fillRect(0, 0, canvas.width, canvas.height);
  if (!view.bitmap) return;
  layout();
  context.imageSmoothingEnabled = view.scale < 1;
  context.setTransform(view.scale, 0, 0, view.scale, view.x, view.y);
  context.drawImage(view.bitmap, 0, 0);
  const w = view.bitmap.width, h = view.bitmap.height;
  context.lineWidth = 1 / view.scale;
  if ($('crosshair').checked) {
    context.strokeStyle = 'rgba(255, 64, 64, 0.9)';
    context.beginPath();
    context.moveTo(w / 2, 0); context.lineTo(w / 2, h);
    context.moveTo(0, h / 2); context.lineTo(w, h / 2);
    context.stroke();
  }
  const region = view.drawing || (stats && stats.focus_region_asked ? {
    x: stats.focus_region[0], y: stats.focus_region[1],
    width: stats.focus_region[2], height: stats.focus_region[3]} : null);
  if (region) {
    context.strokeStyle = 'rgba(64, 200, 255, 0.9)';
    context.strokeRect(region.x, region.y, region.width, region.height);
  }
}

$('fit').onclick = () => { view.fit = true; draw(); };
$('one').onclick = () => {
  if (!view.bitmap) return;
  view.fit = false;
  view.scale = 1;
  view.x = (canvas.width - view.bitmap.width) / 2;
  view.y = (canvas.height - view.bitmap.height) / 2;
  draw();
};
$('crosshair').onchange = draw;
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  const ratio = window.devicePixelRatio || 1;
  const rect = canvas.getBoundingClientRect();
  const px = (event.clientX - rect.left) * ratio, py = (event.clientY - rect.top) * ratio;
  const factor = event.deltaY < 0 ? 1.25 : 0.8;
  view.fit = false;
  view.x = px - (px - view.x) * factor;
  view.y = py - (py - view.y) * factor;
  view.scale *= factor;
  draw();
}, {passive: false});
let drag = null;
canvas.addEventListener('mousedown', (event) => {
  if ($('draw').checked) {
    const at = toImage(event);
    view.drawing = {x: at.x, y: at.y, width: 0, height: 0, x0: at.x, y0: at.y};
  } else {
    drag = {x: event.clientX, y: event.clientY};
  }
});
window.addEventListener('mousemove', (event) => {
  const ratio = window.devicePixelRatio || 1;
  if (view.drawing) {
    const at = toImage(event), d = view.drawing;
    d.x = Math.min(d.x0, at.x); d.y = Math.min(d.y0, at.y);
    d.width = Math.abs(at.x - d.x0); d.height = Math.abs(at.y - d.y0);
    draw();
  } else if (drag) {
    view.fit = false;
    view.x += (event.clientX - drag.x) * ratio;
    view.y += (event.clientY - drag.y) * ratio;
    drag = {x: event.clientX, y: event.clientY};
    draw();
  }
});
window.addEventListener('mouseup', async () => {
  drag = null;
  if (!view.drawing) return;
  const d = view.drawing;
  view.drawing = null;
  if (d.width >= 3 && d.height >= 3) {
    await post('/api/region', {x: Math.round(d.x), y: Math.round(d.y),
                               width: Math.round(d.width), height: Math.round(d.height)});
  }
});
$('whole').onclick = () => post('/api/region', {});
$('viewport').addEventListener('mouseover', () => {
  $('viewport').classList.toggle('drawing', $('draw').checked);
});
window.addEventListener('resize', draw);

async function pullFrames() {
  let last = -1;
  for (;;) {
    try {
      const response = await fetch('/api/frame?after=' + last, {headers, cache: 'no-store'});
      if (response.status === 200) {
        last = Number(response.headers.get('X-Frame-Count'));
        const bitmap = await createImageBitmap(await response.blob());
        if (view.bitmap) view.bitmap.close();
        view.bitmap = bitmap;
        draw();
      } else if (response.status !== 204) {
        $('status').textContent = 'frame: ' + response.status + ' ' + await response.text();
        await new Promise((done) => setTimeout(done, 1000));
      }
    } catch (e) {
      $('status').textContent = 'the view is not reachable: ' + e.message;
      await new Promise((done) => setTimeout(done, 1000));
    }
  }
}

const kChannelColours = {gray: '#ddd', red: '#f55', green: '#5e5', blue: '#59f'};

function drawHistogram(channels) {
  const chart = $('histogram');
  const context = chart.getContext('2d');
  context.clearRect(0, 0, chart.width, chart.height);
  context.globalCompositeOperation = 'lighter';
  let most = 1;
  for (const channel of channels) {
    // The ends are left out of the scale: a clipped frame would flatten everything else.
    for (let i = 1; i < 255; ++i) most = Math.max(most, channel.bins[i]);
  }
  for (const channel of channels) {
    context.fillStyle = kChannelColours[channel.name] || '#ddd';
    // On a square-root scale, so that the sparse levels of a chart still show.
    channel.bins.forEach((count, i) => {
      const height = Math.min(chart.height, chart.height * Math.sqrt(count / most));
      context.fillRect(i, chart.height - height, 1, height);
    });
  }
  context.globalCompositeOperation = 'source-over';
  $('clipped').textContent = channels.map((c) =>
    c.name + ': ' + (100 * c.clipped_dark).toFixed(2) + '% at 0, ' +
    (100 * c.clipped_bright).toFixed(2) + '% at the top').join(' · ');
}

async function pollStats() {
  for (;;) {
    try {
      stats = await getJson('/api/stats');
      $('frame-count').textContent = stats.frames;
      $('fps').textContent = stats.fps;
      $('timeouts').textContent = stats.timeouts;
      $('failures').textContent = stats.failures;
      $('last-failure').textContent = stats.last_failure;
      $('size').textContent = stats.width + ' x ' + stats.height + ', ' + stats.bits + '-bit';
      $('focus').textContent = stats.frames > 0 ? stats.focus.toFixed(1) : '-';
      $('focus-where').textContent = stats.focus_region_asked ? '(region)' : '(whole frame)';
      $('mode').textContent = stats.mode;
      $('trigger-mode').textContent = stats.trigger_mode;
      if ('number' in stats) {
        $('frame-number').textContent = stats.number === null ? '-' : stats.number;
        $('dropped').textContent = stats.dropped;
      }
      drawHistogram(stats.channels);
      draw();
    } catch (e) {
      $('status').textContent = e.message;
    }
    await new Promise((done) => setTimeout(done, 500));
  }
}

// The parameters panel, from the catalogue: ranges as sliders and fields (0 .. 1 as a box to
// tick), value lists as menus, the rest as text; read-only rows greyed, write-only with a button.
function valueCell(entry, send) {
  const cell = document.createElement('td');
  const readOnly = entry.access === 'read-only';
  const current = Array.isArray(entry.value) ? entry.value[0] : entry.value;
  const range = entry.range && entry.range.length === 4 ? entry.range : null;
  let control;
  if (range && range[0] === 0 && range[1] === 1 && range[2] === 1) {
    control = document.createElement('input');
    control.type = 'checkbox';
    control.checked = current === 1;
    control.onchange = () => send(control.checked ? 1 : 0);
  } else if (range) {
    const integer = entry.type === 'integer';
    const slider = document.createElement('input');
    slider.type = 'range';
    const field = document.createElement('input');
    field.type = 'number';
    for (const each of [slider, field]) {
      each.min = range[0]; each.max = range[1];
      each.step = range[2] > 0 ? range[2] : 'any';
      if (current !== undefined) each.value = current;
      each.disabled = readOnly;
    }
    const value = (text) => integer ? Math.round(Number(text)) : Number(text) + 0.0;
    slider.oninput = () => { field.value = slider.value; };
    slider.onchange = () => send(value(slider.value));
    field.onchange = () => { slider.value = field.value; send(value(field.value)); };
    cell.append(slider, field);
    control = null;
  } else if (entry.values && entry.values.length > 0) {
    control = document.createElement('select');
    for (const each of entry.values) {
      const option = document.createElement('option');
      option.value = JSON.stringify(each);
      option.textContent = String(each);
      option.selected = each === current;
      control.append(option);
    }
    if (entry.access !== 'write-only') control.onchange = () => send(JSON.parse(control.value));
  } else {
    control = document.createElement('input');
    control.type = 'text';
    if (current !== undefined) control.value = String(current);
    control.onchange = () => {
      const number = Number(control.value);
      send(control.value.trim() !== '' && !isNaN(number) ? number : control.value);
    };
  }
  if (control) {
    control.disabled = readOnly;
    control.className = 'value';
    cell.append(control);
  }
  // A write-only parameter is an action: sent by its button, whatever the control shows.
  if (entry.access === 'write-only') {
    const button = document.createElement('button');
    button.textContent = 'Send';
    button.onclick = () => {
      const menu = cell.querySelector('select');
      const field = cell.querySelector('input[type=number], input[type=text]');
      if (menu) send(JSON.parse(menu.value));
      else if (field) send(field.type === 'number' ? Number(field.value) : field.value);
    };
    cell.append(button);
  }
  return cell;
}

async function buildPanel() {
  const answer = await getJson('/api/params');
  const table = $('rows');
  table.replaceChildren();
  if (!answer.ok) {
    table.textContent = answerText(answer);
    return;
  }
  for (const entry of answer.details.parameters) {
    const row = document.createElement('tr');
    row.dataset.name = entry.name;
    row.className = entry.access;
    row.title = (entry.description || '') + ' (' + entry.access + ', ' + (entry.type || '-') + ')';
    const name = document.createElement('td');
    name.className = 'name';
    name.textContent = entry.name;
    const said = document.createElement('div');
    said.className = 'answer';
    const send = async (value) => {
      said.textContent = 'setting…';
      const reply = await post('/api/set', {name: entry.name, value});
      const back = reply.details && reply.details.value ? ', reads ' + reply.details.value : '';
      show(said, reply, back);
    };
    const cell = valueCell(entry, send);
    cell.append(said);
    row.append(name, cell);
    table.append(row);
  }
}

$('filter').oninput = () => {
  const word = $('filter').value.toLowerCase();
  for (const row of $('rows').rows) row.hidden = !row.dataset.name.includes(word);
};
$('grab').onclick = async () => show($('stream-answer'), await post('/api/stream', {action: 'grab'}));
$('start').onclick = async () => show($('stream-answer'), await post('/api/stream', {action: 'start'}));
$('stop').onclick = async () => show($('stream-answer'), await post('/api/stream', {action: 'stop'}));
$('trigger').onclick = async () => show($('stream-answer'), await post('/api/trigger'));
$('snapshot').onclick = async () => {
  const answer = await post('/api/snapshot');
  show($('snapshot-answer'), answer, answer.ok ? ': ' + answer.details.png : '');
};
$('record').onchange = async () => {
  const on = $('record').checked;
  const answer = await post('/api/record', {on});
  if (!answer.ok) $('record').checked = !on;
  show($('record-answer'), answer, answer.ok ? (on ? ': recording into ' : ': written ') + answer.path : '');
};

(async () => {
  try {
    const config = await getJson('/api/config');
    $('device').textContent = config.device;
    $('number-box').hidden = !config.frame_numbers;
    document.body.classList.toggle('read-only', config.read_only);
    $('record-box').hidden = !config.record || config.read_only;
    $('record').checked = config.recording;
    pullFrames();
    pollStats();
    if (!config.read_only) await buildPanel();
  } catch (e) {
    $('status').textContent = e.message;
  }
})();
