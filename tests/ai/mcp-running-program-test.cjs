'use strict';
// Drives `zav-library --mcp` with the official MCP client against the real program (started by
// running-ai-connection.sh with AI allowed and Studio never opened): every call travels relay → socket →
// the program's server → its AI bridge → Studio's page and back. Any gate or "isn't reachable" text fails.
//   node mcp-running-program-test.cjs <zav-library> <runtime folder>
const assert = require('node:assert/strict');
const { loadMcpClient, studioText, connectThroughRelay } = require('./mcp-test-sdk.cjs');

const [relayProgram, runtime] = process.argv.slice(2);
const { Client, StdioClientTransport } = loadMcpClient();

const uuid = '[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}';
// The one content item of an answer Studio gave.
function textOf(result) {
    assert.equal(result.content.length, 1);
    return studioText(result);
}

async function main() {
    const client = await connectThroughRelay(Client, StdioClientTransport, relayProgram, runtime,
                                             'zav-running-program-test');
    assert.equal((await client.listTools()).tools.length, 27);
    // A real AI application reads and thinks before its first call: what Studio does with it must not
    // depend on how soon it comes.
    await new Promise(resolve => setTimeout(resolve, 1000));

    const unknown = await client.callTool({ name: 'no_such_tool', arguments: {} });
    assert.equal(textOf(unknown), 'Unknown tool no_such_tool.');
    assert.equal(unknown.isError, true);

    // No sound was opened: the first call starts a new, empty one in Studio's editor, never the page's
    // placeholder (the greeting built the page a second ago).
    const project = JSON.parse(textOf(await client.callTool({ name: 'get_project', arguments: {} })));
    assert.match(project.name, /^Untitled/);
    assert.deepEqual(project.layers, []);
    assert.equal(project.tempo, 120);

    const added = await client.callTool({ name: 'add_block', arguments: { block_id: 'tone', at: 0.5 } });
    assert.equal(added.isError, false);
    const text = textOf(added);
    assert.match(text, new RegExp(`^Added Tone at (0\\.50 s|0:12f)\\. Layer id: ${uuid}$`));
    const again = JSON.parse(textOf(await client.callTool({ name: 'get_project', arguments: {} })));
    assert.deepEqual(again.layers.map(layer => layer.layer_id), [text.slice(-36)]);
    assert.equal(again.name, project.name, 'the same sound');

    // What a typical editing call costs through the relay, for the record (not a pass condition).
    const times = [];
    for (let i = 0; i < 20; i += 1) {
        const started = process.hrtime.bigint();
        const edited = await client.callTool({ name: 'set_layer',
                                               arguments: { layer_id: text.slice(-36), level: 0.3 + i / 100 } });
        times.push(Number(process.hrtime.bigint() - started) / 1e6);
        assert.equal(textOf(edited), 'Updated Tone. Check it with describe_sound or check_mix.');
    }
    times.sort((a, b) => a - b);
    console.log(`set_layer through the relay: median ${((times[9] + times[10]) / 2).toFixed(2)} ms of 20 ` +
                `(fastest ${times[0].toFixed(2)}, slowest ${times[19].toFixed(2)})`);

    const refused = await client.callTool({ name: 'set_layer', arguments: { layer_id: 'x'.repeat(10000), level: 1e308 } });
    assert.equal(refused.isError, true);
    assert.equal(textOf(refused), 'No layer with that id. Use get_project.');
    await client.close();
    console.log(`the running program's Studio answered: ${text}`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
