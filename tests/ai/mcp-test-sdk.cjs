'use strict';
// What the MCP client tests share: the official client package from build/npm (ZAV_NPM_PREFIX),
// installed by scripts/setup test, and the fake application started in a folder until its input ends.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { createRequire } = require('node:module');

// The client's classes; ends the process with a hint when the package is not installed.
function loadMcpClient() {
    const prefix = process.env.ZAV_NPM_PREFIX || path.join(__dirname, '..', '..', 'build', 'npm');
    try {
        const load = createRequire(path.join(prefix, 'index.js'));
        const { Client } = load('@modelcontextprotocol/sdk/client/index.js');
        const { StdioClientTransport } = load('@modelcontextprotocol/sdk/client/stdio.js');
        const { McpError, EmptyResultSchema } = load('@modelcontextprotocol/sdk/types.js');
        return { Client, StdioClientTransport, McpError, EmptyResultSchema };
    } catch (error) {
        console.error(`The MCP client (@modelcontextprotocol/sdk) is not installed in ${prefix}: run scripts/setup test.`);
        console.error(String(error));
        process.exit(1);
    }
}

// Starts the fake application serving in `folder`, once it says it listens; `stop` ends it and gives
// the lines it received.
function startFakeApplication(program, folder, extraArguments = []) {
    const log = path.join(folder, 'received.log');
    const child = spawn(program, [folder, log, ...extraArguments], { stdio: ['pipe', 'pipe', 'inherit'] });
    return new Promise((resolve, reject) => {
        child.on('error', reject);
        child.stdout.once('data', () => resolve({
            async stop() {
                const ended = new Promise(done => child.on('exit', code => done(code)));
                child.stdin.end();
                assert.equal(await ended, 0);
                return fs.readFileSync(log, 'utf8').trimEnd().split('\n');
            },
        }));
    });
}

// Texts that mean the running program's Studio never saw a call.
const studioGates = ["isn't reachable", 'Studio is turned off', 'Open Studio in ZAV Vorlek',
                     'The connection to ZAV Vorlek closed'];

// The text of a tool's answer, which must have come from Studio (`what` names the call in a failure).
function studioText(result, what = 'the call') {
    assert.ok(Array.isArray(result.content) && result.content.length >= 1, JSON.stringify(result));
    assert.equal(result.content[0].type, 'text');
    const text = result.content[0].text;
    for (const gate of studioGates) {
        assert.ok(!text.includes(gate), `${what} was not answered by Studio: ${text}`);
    }
    return text;
}

// How long a request may wait for its answer before it counts as never answered: long enough that only a
// fault reaches it, however loaded the machine is (the client's own default is a minute).
const requestDeadline = 10 * 60 * 1000;

// A client whose requests wait for their answer up to `requestDeadline` unless a call says otherwise.
function patientClient(Client, info) {
    const client = new Client(info);
    const request = client.request.bind(client);
    client.request = (message, resultSchema, options) =>
        request(message, resultSchema, { timeout: requestDeadline, ...options });
    return client;
}

// A client of the relay started as `<zav-library> --mcp` over the given runtime folder, connected.
async function connectThroughRelay(Client, StdioClientTransport, relayProgram, runtime, name) {
    const transport = new StdioClientTransport({ command: relayProgram, args: ['--mcp'],
                                                 env: { XDG_RUNTIME_DIR: runtime }, stderr: 'inherit' });
    const client = patientClient(Client, { name, version: '1.0.0' });
    await client.connect(transport);
    return client;
}

module.exports = { loadMcpClient, startFakeApplication, studioText, connectThroughRelay, patientClient, requestDeadline };
