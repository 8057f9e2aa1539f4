'use strict';
// Drives `zav-library --mcp` with the official MCP client (StdioClientTransport, as AI applications
// start local servers) against the fake application: listings, the prompt, the playbook and every
// tool; then without an application, then in free mode.
//   node mcp-client-test.cjs <zav-library> <mcp-fake-application>
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { loadMcpClient, startFakeApplication, patientClient } = require('./mcp-test-sdk.cjs');

const [relayProgram, fakeProgram] = process.argv.slice(2);
const { Client, StdioClientTransport, McpError, EmptyResultSchema } = loadMcpClient();

const unreachable = "ZAV Vorlek isn't reachable. Open it and turn on Settings ▸ Your AI ▸ Connect Your AI…, then try again.";
const clientTitle = 'ZAV test client with a title longer than sixty characters, cut';

let passed = 0;
async function check(name, body) {
    try {
        await body();
        passed += 1;
    } catch (error) {
        console.error(`FAILED: ${name}`);
        throw error;
    }
}

async function connect(folder) {
    const transport = new StdioClientTransport({
        command: relayProgram,
        args: ['--mcp'],
        // Only these and the few variables the transport passes on by default reach the relay.
        env: { XDG_RUNTIME_DIR: folder },
        stderr: 'inherit',
    });
    const client = patientClient(Client, { name: 'zav-test-client', title: clientTitle, version: '1.0.0' });
    await client.connect(transport);
    return client;
}

// A sample value for a property schema, so that every argument of every tool travels once.
function sample(schema, name) {
    if (schema.enum) return schema.enum[schema.enum.length - 1];
    switch (schema.type) {
        case 'string': return `${name} “é” /`;
        case 'number': return 1.25;
        case 'integer': return 3;
        case 'boolean': return true;
        case 'object':
            if (schema.properties) {
                return Object.fromEntries(Object.entries(schema.properties).map(([key, value]) => [key, sample(value, key)]));
            }
            return { gain: -3.5, nested: [1, 'two'] };
        case 'array': return [sample(schema.items, name), sample(schema.items, name)];
        default: return -14; // untyped: a number fits as well as a boolean
    }
}

function startApplication(folder) {
    return startFakeApplication(fakeProgram, folder);
}

async function expectMcpError(promise, code) {
    await assert.rejects(promise, error => error instanceof McpError && error.code === code);
}

async function main() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zav-mcp-'));
    try {
        const application = await startApplication(folder);
        const client = await connect(folder);
        let tools;
        await check('handshake', async () => {
            assert.equal(client.getServerVersion().name, 'zav-vorlek-studio');
            assert.equal(client.getServerVersion().title, 'ZAV Vorlek Studio');
            assert.match(client.getInstructions(), /^You are working inside ZAV Vorlek's Studio/);
            assert.deepEqual(Object.keys(client.getServerCapabilities()).sort(), ['prompts', 'resources', 'tools']);
            await client.ping();
        });
        await check('listings', async () => {
            tools = (await client.listTools()).tools;
            assert.equal(tools.length, 27);
            assert.equal(new Set(tools.map(tool => tool.name)).size, 27);
            const prompts = (await client.listPrompts()).prompts;
            assert.deepEqual(prompts.map(prompt => prompt.name), ['sound-designer']);
            const resources = (await client.listResources()).resources;
            assert.equal(resources.length, 5);
            for (const resource of resources) {
                const read = await client.readResource({ uri: resource.uri });
                assert.equal(read.contents.length, 1);
                assert.equal(read.contents[0].uri, resource.uri);
                assert.equal(read.contents[0].mimeType, 'text/plain');
                assert.ok(read.contents[0].text.length > 100);
            }
            assert.deepEqual((await client.listResourceTemplates()).resourceTemplates, []);
        });
        await check('prompt', async () => {
            const prompt = await client.getPrompt({ name: 'sound-designer', arguments: { brief: 'A logo sting.' } });
            assert.equal(prompt.description, 'Sound designer');
            assert.equal(prompt.messages[0].content.text, `${client.getInstructions()}\n\nBrief: A logo sting.`);
            const other = await client.getPrompt({ name: 'anything' });
            assert.ok(other.messages[0].content.text.endsWith('Brief: Ask me what this sound is for, then compose it in Studio.'));
        });
        await check('errors', async () => {
            await expectMcpError(client.readResource({ uri: 'studio://playbook/none' }), -32002);
            await expectMcpError(client.request({ method: 'studio/unknown', params: {} }, EmptyResultSchema), -32601);
        });
        const sent = [];
        await check('all tools through the application', async () => {
            for (const tool of tools) {
                const args = sample(tool.inputSchema, tool.name);
                sent.push({ tool: tool.name, arguments: args });
                const result = await client.callTool({ name: tool.name, arguments: args });
                if (tool.name === 'video_frames') {
                    assert.deepEqual(result, {
                        content: [{ type: 'text', text: 'Frames 0.00 to 0.10 s.' },
                                  { type: 'image', mimeType: 'image/jpeg', data: '/9j/4AAQSkZJRg==' }],
                        isError: false,
                    });
                    continue;
                }
                assert.equal(result.isError, false, tool.name);
                assert.equal(result.content.length, 1);
                assert.deepEqual(JSON.parse(result.content[0].text), { tool: tool.name, arguments: args }, tool.name);
            }
        });
        await client.close();
        await check('what the application received', async () => {
            const lines = (await application.stop()).map(line => JSON.parse(line));
            assert.deepEqual(Object.keys(lines[0]), ['token']);
            assert.deepEqual(lines[1], { arguments: { client: [...clientTitle].slice(0, 60).join('') }, id: 1, tool: '_hello' });
            assert.deepEqual(lines.slice(2).map(line => ({ tool: line.tool, arguments: line.arguments })), sent);
            assert.deepEqual(lines.slice(2).map(line => line.id), sent.map((_, index) => index + 2));
        });

        await check('no application', async () => {
            const alone = await connect(folder);
            assert.equal((await alone.listTools()).tools.length, 27);
            for (const tool of tools) {
                const result = await alone.callTool({ name: tool.name, arguments: {} });
                assert.deepEqual(result, { content: [{ type: 'text', text: unreachable }], isError: true });
            }
            await alone.close();
        });

        await check('free mode', async () => {
            fs.writeFileSync(path.join(folder, 'zav-mcp.mode'), 'free', { mode: 0o600 });
            const free = await connect(folder);
            assert.match(free.getInstructions(), /^Tools to read and edit the Studio sound/);
            assert.deepEqual((await free.listPrompts()).prompts, []);
            assert.deepEqual((await free.listResources()).resources, []);
            assert.equal((await free.listTools()).tools.length, 27);
            await expectMcpError(free.readResource({ uri: 'studio://playbook/workflow' }), -32002);
            await free.close();
        });

        await check('a request over the caps, sent by the official client, is answered and the relay goes on', async () => {
            const transport = new StdioClientTransport({
                command: relayProgram, args: ['--mcp'], env: { XDG_RUNTIME_DIR: folder }, stderr: 'pipe',
            });
            let diagnostics = '';
            transport.stderr.on('data', chunk => { diagnostics += chunk; });
            const big = patientClient(Client, { name: 'zav-test-client', version: '1.0.0' });
            const seen = [];
            big.onerror = error => { seen.push(String(error)); };
            await big.connect(transport);
            // 9 MiB of arguments. The relay does not read the request, but this client writes its id last,
            // so the answer carries that id and the call ends with that error (a time-out has another code).
            await assert.rejects(big.callTool({ name: 'sound_status', arguments: { pad: 'x'.repeat(9 * 1024 * 1024) } }),
                                 error => error.code === -32600 && /Request too large/.test(error.message));
            assert.equal(seen.length, 0, seen.join('\n'));
            await big.ping(); // still serving
            assert.equal((await big.listTools()).tools.length, 27);
            await big.close();
            assert.equal(diagnostics.trimEnd().split('\n').filter(line => line.includes('too large')).length, 1, diagnostics);
        });

        await check('raw lines over the caps get one error each', async () => {
            const relay = spawn(relayProgram, ['--mcp'], { stdio: ['pipe', 'pipe', 'pipe'], env: { XDG_RUNTIME_DIR: folder } });
            let output = '';
            let diagnostics = '';
            relay.stdout.on('data', chunk => { output += chunk; });
            relay.stderr.on('data', chunk => { diagnostics += chunk; });
            const ended = new Promise(done => relay.on('exit', code => done(code)));
            const long = '{"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":"' + 'x'.repeat(9 * 1024 * 1024) + '"}}\n';
            const deep = '{"jsonrpc":"2.0","id":2,"method":"ping","params":{"a":' + '['.repeat(200000) + ']'.repeat(200000) + '}}\n';
            relay.stdin.write(long);
            relay.stdin.write(deep);
            relay.stdin.end('{"jsonrpc":"2.0","id":3,"method":"ping"}\n');
            assert.equal(await ended, 0);
            const tooLarge = '{"error":{"code":-32600,"message":"Request too large"},"id":null,"jsonrpc":"2.0"}\n';
            assert.equal(output, tooLarge + tooLarge + '{"id":3,"jsonrpc":"2.0","result":{}}\n');
            assert.equal(diagnostics.trimEnd().split('\n').length, 2, diagnostics);
        });

        await check('the end of input ends the relay with status 0', async () => {
            const relay = spawn(relayProgram, ['--mcp'], { stdio: ['pipe', 'pipe', 'inherit'], env: { XDG_RUNTIME_DIR: folder } });
            let output = '';
            relay.stdout.on('data', chunk => { output += chunk; });
            const ended = new Promise(done => relay.on('exit', code => done(code)));
            relay.stdin.end('{"jsonrpc":"2.0","id":1,"method":"ping"}\n[1,2]\n{"jsonrpc":"2.0","method":"ping","id":"x"}');
            assert.equal(await ended, 0);
            assert.equal(output, '{"id":1,"jsonrpc":"2.0","result":{}}\n{"id":"x","jsonrpc":"2.0","result":{}}\n');
        });
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
    console.log(`${passed} passed, 0 failed`);
}

main().catch(error => {
    console.error(error);
    console.log(`${passed} passed, 1 failed`);
    process.exit(1);
});
