#!/usr/bin/env python3
"""Load figures for the client server of the real program (loopback only):

  * 1000 clients connected at once, each checked to receive every line heard
    on the air, in order, while a client that never reads, one that sends
    garbage (all 256 byte values), clients that send half a line and hang up,
    and a slowloris (one byte a second) are connected too;
  * 10,000 connect/disconnect cycles, with the program's open descriptors and
    resident memory before and after;
  * the program's CPU while it serves them.

  bench/gateway/load.py --build build --work /tmp/sonvale-load

Prints figures; it is a benchmark, not a test (it exits 1 only when a client
missed a line or the program died)."""
import argparse
import asyncio
import os
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gateway_rig  # noqa: E402

LEAD_IN_SECONDS = 25   # silence before the traffic: time to connect everyone


def make_rx_file(modem, work, lines):
    text = os.path.join(work, "traffic.txt")
    with open(text, "w", encoding="latin-1") as f:
        f.write("".join(line + "\r" for line in lines))
    signal = os.path.join(work, "traffic.wav")
    subprocess.run([modem, "encode", "--freq", "1200", text, signal], check=True, stdout=subprocess.DEVNULL)
    out = os.path.join(work, "rx.wav")
    with wave.open(signal) as src, wave.open(out, "wb") as dst:
        dst.setnchannels(1)
        dst.setsampwidth(2)
        dst.setframerate(8000)
        dst.writeframes(b"\0\0" * 8000 * LEAD_IN_SECONDS)
        dst.writeframes(src.readframes(src.getnframes()))
        seconds = LEAD_IN_SECONDS + src.getnframes() / 8000
    return out, seconds


async def reader_client(port, expected, results, index):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    got = []
    buf = b""
    try:
        while len(got) < len(expected):
            chunk = await reader.read(4096)
            if not chunk:
                break
            buf += chunk
            while b"\r" in buf:
                line, buf = buf.split(b"\r", 1)
                got.append(line.decode("latin-1"))
    except (ConnectionError, asyncio.CancelledError):
        pass
    results[index] = got
    writer.close()


async def non_reader(port, stop):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    await stop.wait()
    writer.close()


async def garbage_client(port, stop, sent):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    block = bytes(range(256))
    while not stop.is_set():
        writer.write(block)
        await writer.drain()
        sent[0] += len(block)
        await asyncio.sleep(0.05)
    writer.close()


async def half_line_clients(port, stop, count):
    while not stop.is_set():
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
        writer.write(b"N0CALL>APRS:>half a line and then gone")
        await writer.drain()
        writer.close()
        count[0] += 1
        await asyncio.sleep(0.1)


async def slowloris(port, stop, count):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    while not stop.is_set():
        writer.write(b"x")
        await writer.drain()
        count[0] += 1
        await asyncio.sleep(1)
    writer.close()


async def phase_many_clients(prog, port, expected, seconds_left, clients):
    results = [None] * clients
    stop = asyncio.Event()
    garbage, halves, slow = [0], [0], [0]
    side = [asyncio.create_task(non_reader(port, stop)), asyncio.create_task(garbage_client(port, stop, garbage)),
            asyncio.create_task(half_line_clients(port, stop, halves)), asyncio.create_task(slowloris(port, stop, slow))]
    t0 = time.time()
    readers = []
    for i in range(clients):
        readers.append(asyncio.create_task(reader_client(port, expected, results, i)))
        if i % 100 == 99:
            await asyncio.sleep(0.05)
    await asyncio.sleep(1)
    connected_at = time.time() - t0
    fds = prog.fd_count()
    rss = prog.rss_kb()
    cpu0, wall0 = prog.cpu_seconds(), time.time()
    done, pending = await asyncio.wait(readers, timeout=seconds_left + 30)
    cpu1, wall1 = prog.cpu_seconds(), time.time()
    for task in pending:
        task.cancel()
    stop.set()
    await asyncio.gather(*side, return_exceptions=True)
    complete = sum(1 for r in results if r == expected)
    print("1000 clients: connected in %.1f s; program with them: %d descriptors, %d kB resident" %
          (connected_at, fds, rss))
    print("  every line in order: %d of %d clients (%d lines heard on the air each)" %
          (complete, clients, len(expected)))
    short = [r for r in results if r != expected]
    if short:
        print("  e.g. a client got %d lines: %s" % (len(short[0] or []), (short[0] or [])[:3]))
    print("  beside them: a client that never read, %d garbage bytes (all 256 values), %d half lines then "
          "hang-ups, %d slowloris bytes" % (garbage[0], halves[0], slow[0]))
    print("  program CPU while serving them: %.1f s over %.0f s (%.1f %% of one core)" %
          (cpu1 - cpu0, wall1 - wall0, 100 * (cpu1 - cpu0) / (wall1 - wall0)))
    return complete == clients


async def phase_cycles(prog, port, cycles, parallel=50):
    fds0, rss0 = prog.fd_count(), prog.rss_kb()
    cpu0, t0 = prog.cpu_seconds(), time.time()
    counter = [0]

    async def worker():
        while counter[0] < cycles:
            counter[0] += 1
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            writer.close()
            await writer.wait_closed()

    await asyncio.gather(*(worker() for _ in range(parallel)))
    elapsed = time.time() - t0
    cpu = prog.cpu_seconds() - cpu0
    await asyncio.sleep(2)  # let the program see the last hang-ups
    fds1, rss1 = prog.fd_count(), prog.rss_kb()
    print("%d connect/disconnect cycles in %.1f s (%.0f a second), program CPU %.1f s" %
          (cycles, elapsed, cycles / elapsed, cpu))
    print("  descriptors %d before, %d after; resident memory %d kB before, %d kB after" % (fds0, fds1, rss0, rss1))
    return fds1 <= fds0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build")
    ap.add_argument("--work", default="/tmp/sonvale-load")
    ap.add_argument("--clients", type=int, default=1000)
    ap.add_argument("--cycles", type=int, default=10000)
    ap.add_argument("--lines", type=int, default=20)
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    modem = os.path.join(args.build, "sonvale-modem")
    expected = ["L%d>APRS:>line %03d" % (i % 10, i) for i in range(args.lines)]
    rx, rx_seconds = make_rx_file(modem, args.work, expected)
    port = gateway_rig.free_port()
    exe = gateway_rig.make_program_folder(os.path.join(args.work, "program"), os.path.join(args.build, "sonvale"),
                                          port)
    prog = gateway_rig.Program(exe, ["--rx-file", rx, "--tx-file", os.path.join(args.work, "tx.wav")],
                               os.path.join(args.work, "program.log"))
    started = time.time()
    prog.wait_for_port(port)
    print("program up: %d descriptors, %d kB resident; %d lines on the air in %.0f s of audio" %
          (prog.fd_count(), prog.rss_kb(), len(expected), rx_seconds))
    ok = asyncio.run(phase_many_clients(prog, port, expected, rx_seconds - (time.time() - started), args.clients))
    ok = asyncio.run(phase_cycles(prog, port, args.cycles)) and ok
    alive = prog.proc.poll() is None
    print("program still running: %s; exit code at SIGTERM: %s" % (alive, prog.stop()))
    return 0 if ok and alive else 1


if __name__ == "__main__":
    sys.exit(main())
