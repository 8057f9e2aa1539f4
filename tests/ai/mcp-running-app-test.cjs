'use strict';
// Drives `zav-library --mcp` with the official MCP client against the running application (started by
// running-ai-connection.sh with AI allowed): the greeting and every call travel relay → socket → the
// application's server → its AI bridge and back.
//   node mcp-running-app-test.cjs <zav-library> <runtime folder>
const assert = require('node:assert/strict');
const { loadMcpClient } = require('./mcp-test-sdk.cjs');

const [relayProgram, runtime] = process.argv.slice(2);
const { Client, StdioClientTransport } = loadMcpClient();

const unreachable = "ZAV Vorlek isn't reachable. Open it and turn on Settings ▸ Your AI ▸ Let your AI work in Studio, then try again.";
// The bridge's answer while the window has no Studio session to work in.
const noStudio = 'Studio is turned off in ZAV Vorlek (Settings ▸ General). Ask the person to turn it on.';
const unknown = 'Unknown tool no_such_tool.';

function textOf(result) {
    assert.equal(result.content.length, 1);
    assert.equal(result.content[0].type, 'text');
    return result.content[0].text;
}

async function main() {
    const transport = new StdioClientTransport({
        command: relayProgram,
        args: ['--mcp'],
        env: { XDG_RUNTIME_DIR: runtime },
        stderr: 'inherit',
    });
    const client = new Client({ name: 'zav-running-app-test', version: '1.0.0' });
    await client.connect(transport);
    const tools = await client.listTools();
    assert.equal(tools.tools.length, 27);

    const answer = await client.callTool({ name: 'no_such_tool', arguments: {} });
    const text = textOf(answer);
    assert.notEqual(text, unreachable, 'the relay reached the application');
    assert.equal(answer.isError, true);
    // With a Studio session the executor answers; without one the bridge's gate does.
    assert.ok(text === unknown || text === noStudio, `an answer of the application: ${text}`);

    const project = await client.callTool({ name: 'get_project', arguments: {} });
    assert.notEqual(textOf(project), unreachable);

    // With a Studio session the tools change the open sound: a block, its fields, an effect.
    if (text === unknown) {
        const uuid = '[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}';
        const added = textOf(await client.callTool({ name: 'add_block', arguments: { block_id: 'tone', at: 0.5 } }));
        assert.match(added, new RegExp(`^Added Tone at 0\\.50 s\\. Layer id: ${uuid}$`));
        const layerId = added.slice(-36);
        const set = await client.callTool({ name: 'set_layer', arguments: { layer_id: layerId, name: 'Soft', level: 0.5 } });
        assert.equal(textOf(set), 'Updated Soft. Check it with describe_sound or check_mix.');
        const effect = await client.callTool({ name: 'add_effect', arguments: { layer_id: layerId, effect: 'reverb' } });
        assert.match(textOf(effect), new RegExp(`^Added Reverb on Soft\\. Effect id: ${uuid}$`));
        // The reading tools answer from the same sound.
        const snapshot = JSON.parse(textOf(await client.callTool({ name: 'get_project', arguments: {} })));
        assert.ok(snapshot.layers.some(layer => layer.layer_id === layerId && layer.name === 'Soft'));
        const effects = JSON.parse(textOf(await client.callTool({ name: 'list_effects', arguments: {} })));
        assert.equal(effects.effects.length, 18);
        await client.callTool({ name: 'set_layer', arguments: { layer_id: layerId, muted: true } });
        const check = JSON.parse(textOf(await client.callTool({ name: 'check_mix', arguments: {} })));
        assert.ok(typeof check.seconds === 'number', 'check_mix answers with a length');
    }
    await client.close();
    console.log(`the running application answered: ${text}`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
