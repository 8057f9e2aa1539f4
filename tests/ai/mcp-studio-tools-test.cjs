'use strict';
// The official MCP client (StdioClientTransport) drives `zav-library --mcp` against the fake application
// running the real tool executor on an in-memory Studio sound: it adds a block, shapes the layer and puts
// an effect on it, and every reply has its fixed form with 36-character upper-case ids. The reading tools
// answer too: a new sound's snapshot, the effects on offer, and the mix check of a sound that is muted.
// The question and plan tools reach the person: ask_user, which may wait for the person longer than the
// SDK's default request time-out of 60 s, is called with a longer one.
//   node mcp-studio-tools-test.cjs <zav-library> <mcp-fake-application>
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { loadMcpClient, startFakeApplication, patientClient } = require('./mcp-test-sdk.cjs');

const [relayProgram, fakeProgram] = process.argv.slice(2);
const { Client, StdioClientTransport } = loadMcpClient();

const uuid = '[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}';

function textOf(result) {
    assert.equal(result.content.length, 1);
    assert.equal(result.content[0].type, 'text');
    return result.content[0].text;
}

async function main() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zav-mcp-tools-'));
    let passed = 0;
    try {
        const application = await startFakeApplication(fakeProgram, folder, ['--studio']);
        const transport = new StdioClientTransport({ command: relayProgram, args: ['--mcp'],
                                                     env: { XDG_RUNTIME_DIR: folder }, stderr: 'inherit' });
        const client = patientClient(Client, { name: 'zav-tools-client', version: '1.0.0' });
        await client.connect(transport);

        const project = await client.callTool({ name: 'get_project', arguments: {} });
        assert.equal(project.isError, false);
        assert.equal(textOf(project),
                     '{"layers":[],"markers":[],"max_layers":256,"name":"Untitled","seconds":30,"tempo":120}');
        passed += 1;

        const effects = JSON.parse(textOf(await client.callTool({ name: 'list_effects', arguments: {} })));
        assert.equal(effects.effects.length, 18);
        assert.deepEqual(effects.effects.slice(0, 3).map(effect => effect.effect), ['filterPad', 'motionPath', 'bounce']);
        passed += 1;

        const added = await client.callTool({ name: 'add_block', arguments: { block_id: 'tone', at: 1.234 } });
        assert.equal(added.isError, false);
        const addedText = textOf(added);
        assert.match(addedText, new RegExp(`^Added Tone at 1\\.23 s\\. Layer id: (${uuid})$`));
        const layerId = addedText.slice(-36);
        passed += 1;

        const set = await client.callTool({ name: 'set_layer', arguments: {
            layer_id: layerId.toLowerCase(), name: '  Soft tone ', level: 3,
            pitch_curve: [[1, 0.8], [0, 0.2]], tape_pitch: 12 } });
        assert.equal(set.isError, false);
        assert.equal(textOf(set), 'Updated Soft tone. Check it with describe_sound or check_mix.');
        passed += 1;

        const effect = await client.callTool({ name: 'add_effect', arguments: {
            layer_id: layerId, effect: 'Pitch shift', settings: { semitones: 99 }, on: false } });
        assert.equal(effect.isError, false);
        assert.match(textOf(effect), new RegExp(`^Added Pitch shift on Soft tone\\. Effect id: ${uuid}$`));
        passed += 1;

        const refused = await client.callTool({ name: 'add_effect', arguments: { layer_id: layerId, effect: 'fuzz' } });
        assert.equal(refused.isError, true);
        assert.equal(textOf(refused), 'No such effect. Use list_effects.');
        passed += 1;

        const muted = await client.callTool({ name: 'set_layer', arguments: { layer_id: layerId, muted: true } });
        assert.equal(muted.isError, false);
        const check = await client.callTool({ name: 'check_mix', arguments: {} });
        assert.equal(check.isError, false);
        assert.equal(textOf(check), '{"note":"Nothing plays yet: every layer is muted or there are none.","seconds":0}');
        const snapshot = JSON.parse(textOf(await client.callTool({ name: 'get_project', arguments: {} })));
        assert.equal(snapshot.layers.length, 1);
        assert.equal(snapshot.layers[0].layer_id, layerId);
        assert.equal(snapshot.layers[0].muted, true);
        assert.equal(snapshot.layers[0].effects[0].on, false);
        passed += 1;

        const plan = await client.callTool({ name: 'show_plan', arguments: { steps: ['Listen', 'Add a tone'] } });
        assert.equal(textOf(plan), "The plan is on the person's screen. Mark each step with step as you go.");
        const step = await client.callTool({ name: 'step', arguments: { index: 1, status: 'done' } });
        assert.equal(textOf(step), 'Noted.');
        const answered = await client.callTool(
            { name: 'ask_user', arguments: { question: 'Dark or bright?', choices: ['Dark', 'Bright'] } });
        assert.equal(answered.isError, false);
        assert.equal(textOf(answered), 'The person answered: Dark');
        const unasked = await client.callTool({ name: 'ask_user', arguments: { question: '' } });
        assert.equal(unasked.isError, true);
        assert.equal(textOf(unasked), 'Give the question.');
        passed += 1;

        await client.close();
        await application.stop();
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
    console.log(`${passed} passed, 0 failed`);
}

main().catch(error => {
    console.error(error);
    process.exit(1);
});
