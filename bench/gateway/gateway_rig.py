"""Shared pieces of the gateway load and soak runs: a program folder with its
own profile, the real binary started in it, and readings of its process."""
import os
import shutil
import signal
import socket
import subprocess
import time


def free_port():
    """A free port below 32768 (the profile's port is a 16-bit signed number)."""
    import random
    for _ in range(200):
        port = random.randint(20000, 32000)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise RuntimeError("no free port")


def make_program_folder(folder, binary, port, extra_setup=""):
    """Copies the program into folder with a profile that listens on port."""
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, "sonvale")
    shutil.copy2(binary, target)
    help_file = os.path.join(os.path.dirname(binary), "sonvale.HLP")
    if os.path.exists(help_file):
        shutil.copy2(help_file, folder)
    profile = "[SETUP]\r\nCALLSIGN=N0CALL\r\nCWID_INTERVAL=0\r\n" + extra_setup + \
              "[SERVER]\r\nPORT=%d\r\n" % port
    with open(os.path.join(folder, "sonvale.INI"), "w", newline="") as f:
        f.write(profile)
    return target


class Program:
    """The real binary, headless, in its own folder."""

    def __init__(self, executable, args=(), log_path=None):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.log = open(log_path, "wb") if log_path else subprocess.DEVNULL
        self.proc = subprocess.Popen([executable, *args], env=env, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.pid = self.proc.pid

    def wait_for_port(self, port, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return
            except OSError:
                if self.proc.poll() is not None:
                    raise RuntimeError("the program ended before it listened")
                time.sleep(0.2)
        raise RuntimeError("the program did not listen on port %d" % port)

    def rss_kb(self):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def fd_count(self):
        return len(os.listdir("/proc/%d/fd" % self.pid))

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) / ticks

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode
