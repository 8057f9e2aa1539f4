'use strict';
// The official MCP client as the running-window steps drive it: it connects through `zav-library --mcp`,
// says "connected" on standard output, and waits one second before its first call, as a real AI
// application reads and thinks before it changes anything. Then it makes the calls the test writes on its
// standard input, one JSON line each ({"tool": …, "arguments": {…}}), in order, and writes each answer as
// one line: "reply: " and the tool result as JSON. Every answer must come from Studio (any gate or
// "isn't reachable" text fails). It ends when its input ends.
//   node mcp-running-app-driver.cjs <zav-library> <runtime folder>
const readline = require('node:readline');
const { loadMcpClient, studioText, connectThroughRelay } = require('./mcp-test-sdk.cjs');

const [relayProgram, runtime] = process.argv.slice(2);
const { Client, StdioClientTransport } = loadMcpClient();

const thinkingTime = 1000;
const longestCall = 600000; // a question waits for the person's click; only a fault reaches this

async function main() {
    const client = await connectThroughRelay(Client, StdioClientTransport, relayProgram, runtime,
                                             'zav-running-app-driver');
    console.log('connected');
    const thought = new Promise(resolve => setTimeout(resolve, thinkingTime));
    const lines = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
    for await (const line of lines) {
        if (line.trim() === '') {
            continue;
        }
        await thought;
        const { tool, arguments: args } = JSON.parse(line);
        const result = await client.callTool({ name: tool, arguments: args || {} }, undefined,
                                             { timeout: longestCall });
        studioText(result, tool);
        console.log('reply: ' + JSON.stringify(result));
    }
    await client.close();
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
