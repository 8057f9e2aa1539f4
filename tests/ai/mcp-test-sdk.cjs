'use strict';
// What the MCP client tests share: the official client package from build/npm (ZAV_NPM_PREFIX),
// installed by scripts/setup, and the fake application started in a folder until its input ends.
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
        console.error(`The MCP client (@modelcontextprotocol/sdk) is not installed in ${prefix}: run scripts/setup.`);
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

module.exports = { loadMcpClient, startFakeApplication };
