#!/usr/bin/env python3
"""End-to-end checks of the logo index against crashes and a full disk, by hand under X.

Needs an X server with a window manager (Xvfb and openbox), xdotool and ImageMagick's import; the
full-disk check mounts a small tmpfs and so runs as root.

  index_e2e.py rename-kill PROGRAM [TRIALS]
      Renames a folder of 20 logos (Edit > Rename...) and SIGKILLs the program 0.10-0.25 s after
      the Enter; counts the trials in which the index lost logos or their records.
  index_e2e.py full-disk PROGRAM MOUNT_POINT
      The program folder on a 6 MB tmpfs: the disk is filled, a folder renamed, the notice looked
      for (screenshot /tmp/index-e2e-full.png), the space freed, the time until the index names
      the new name with no further change, a SIGKILL, and the index at the next start.
"""
import os, random, re, shutil, signal, subprocess, sys, time

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def wait_window(name, timeout=15):
    end = time.time() + timeout
    while time.time() < end:
        ids = xdo("search", "--onlyvisible", "--name", name).split()
        if ids:
            return ids[-1]
        time.sleep(0.05)
    return None


def make_folder(prog, run, exe):
    """A program folder with a folder "Album" of 20 logos, selected at start."""
    os.makedirs(prog + "Logo Directory/Album")
    os.makedirs(run, mode=0o700)
    shutil.copy(exe, prog + "vantorel")
    shutil.copy(os.path.join(DATA, "phoneslist.xml"), prog)
    nodes = ""
    for i in range(20):
        open(f"{prog}Logo Directory/Album/logo {i}.png", "wb").close()
        nodes += (f'<logodirnode nodekind="logo" nodename="logo {i}.png" frameleft="{i}" frametop="1" '
                  f'framewidth="5" frameheight="5" phonemakeid="0" phonemodelid="3" logowidth="96" logoheight="65" '
                  f'fitkind="width" keepproportions="no" uploadurl="http://wap/{i}"/>')
    with open(prog + "logodirectory.xml", "w") as f:
        f.write('<logodirectory><logodirnode nodekind="folder" nodename="Album">' + nodes +
                "</logodirnode></logodirectory>")
    with open(prog + "appstate.xml", "w") as f:
        f.write('<appstate><activenodepath value="Album"/></appstate>')
    with open(prog + "options.xml", "w") as f:
        f.write('<options><checknewversion value="no"/></options>')
    return dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=run, XDG_CONFIG_HOME=run + "config",
                XDG_DATA_HOME=run + "data", DBUS_SESSION_BUS_ADDRESS="unix:path=" + run + "nobus")


def start(prog, env):
    process = subprocess.Popen([prog + "vantorel"], env=env, cwd=prog, stderr=subprocess.DEVNULL)
    window = wait_window("^Vantorel$")
    time.sleep(1.0)
    return process, window


def type_rename(window, name):
    """Edit > Rename... on the selected folder; returns when Enter is sent."""
    xdo("windowactivate", "--sync", window)
    time.sleep(0.3)
    xdo("key", "--window", window, "alt+e")
    time.sleep(0.4)
    xdo("key", "Return")
    wait_window("^New Folder name$", 5)
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "5", name)
    xdo("key", "Return")


def logos_under(prog, name):
    """The logos the index names under the folder, with their upload addresses."""
    text = open(prog + "logodirectory.xml").read()
    m = re.search(r'nodename="%s"[^>]*>(.*?)</logodirnode>' % re.escape(name), text, re.S)
    return len(re.findall(r'nodename="logo \d+\.png"[^>]*uploadurl="http://wap/\d+"', m.group(1))) if m else 0


def rename_kill(exe, trials):
    lost = 0
    for n in range(trials):
        base = f"/tmp/index-e2e/{n}/"
        shutil.rmtree(base, ignore_errors=True)
        env = make_folder(base + "prog/", base + "run/", exe)
        process, window = start(base + "prog/", env)
        name = f"Holidays {n}"
        type_rename(window, name)
        delay = random.uniform(0.10, 0.25)
        time.sleep(delay)
        os.kill(process.pid, signal.SIGKILL)
        process.wait()
        if not os.path.isdir(base + "prog/Logo Directory/" + name):
            print(f"trial {n}: the rename did not happen")
            continue
        kept = logos_under(base + "prog/", name)
        print(f"trial {n}: killed {delay:.3f} s after Enter: the index names {kept} of 20 logos under '{name}'")
        lost += kept != 20
    print(f"trials that lost logos: {lost} of {trials}")


def full_disk(exe, mount):
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=6m", "tmpfs", mount], check=True)
    try:
        prog, run = mount + "/prog/", "/tmp/index-e2e-run/"
        shutil.rmtree(run, ignore_errors=True)
        env = make_folder(prog, run, exe)
        process, window = start(prog, env)
        with open(mount + "/filler", "wb") as f:
            try:
                while True:
                    f.write(b"\0" * 65536)
                    f.flush()
            except OSError as e:
                print("disk filled:", e.strerror)
        type_rename(window, "Trip")
        time.sleep(2.0)
        print("renamed on disk:", os.path.isdir(prog + "Logo Directory/Trip"))
        print("error boxes on screen:", len(xdo("search", "--onlyvisible", "--name", "^Error$").split()))
        subprocess.run(["import", "-window", "root", "/tmp/index-e2e-full.png"])
        os.remove(mount + "/filler")
        freed = time.time()
        while time.time() - freed < 15 and 'nodename="Trip"' not in open(prog + "logodirectory.xml").read():
            time.sleep(0.05)
        print("the index names the new name %.2f s after the space was freed" % (time.time() - freed))
        os.kill(process.pid, signal.SIGKILL)
        process.wait()
        process, window = start(prog, env)
        print("next start: the index names", logos_under(prog, "Trip"), "logos under 'Trip' with their records")
        process.terminate()
        process.wait()
    finally:
        subprocess.run(["umount", mount])


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "rename-kill":
        rename_kill(os.path.abspath(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 10)
    elif len(sys.argv) == 4 and sys.argv[1] == "full-disk":
        full_disk(os.path.abspath(sys.argv[2]), sys.argv[3])
    else:
        sys.exit(__doc__)
