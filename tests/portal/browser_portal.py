"""Drives the merchants' web pages in headless Chromium through WebDriver,
as a merchant on a phone would use them, and checks what they show against
the figures the calling test computed from the stored sale lines.

Usage: browser_portal.py URL NUMBER PASSWORD NAME TODAY_TOTAL FROM TO PERIOD_TOTAL SHOTS_DIR
Exit status 0 when every check passed; the reason otherwise.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as ec
from selenium.webdriver.support.ui import WebDriverWait

PHONE = (390, 844)
DESKTOP = (1280, 900)


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    sys.exit("no chromium on PATH")


def browser(profile, downloads):
    o = webdriver.ChromeOptions()
    o.binary_location = chromium()
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic",
                 f"--user-data-dir={profile}", f"--window-size={PHONE[0]},{PHONE[1]}", "--lang=zh-CN"):
        o.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        o.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    # The test's own certificate, made for this run, is trusted by no CA.
    o.set_capability("acceptInsecureCerts", True)
    o.add_experimental_option("prefs", {"download.default_directory": downloads,
                                        "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=o)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    phone(driver, PHONE[1])
    return driver


def phone(driver, height):
    """A phone's screen: its width in CSS pixels, its viewport rules."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": PHONE[0], "height": height, "deviceScaleFactor": 1, "mobile": True})


def desktop(driver, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": DESKTOP[0], "height": height, "deviceScaleFactor": 1, "mobile": False})


def on_screen(driver, element, what):
    """The element lies wholly within the screen's width, unscrolled."""
    right = driver.execute_script("return arguments[0].getBoundingClientRect().right", element)
    inner = driver.execute_script("return window.innerWidth")
    check(right <= inner + 0.5, f"{what} is on the screen ({right:.0f} <= {inner})")


def nav_in_one_row(driver, page):
    tops = driver.execute_script(
        "return Array.from(document.querySelectorAll('nav a, nav button'))"
        ".map(e => Math.round(e.getBoundingClientRect().top))")
    check(len(set(tops)) == 1, f"{page}: the navigation is one row ({tops})")
    for e in driver.find_elements(By.CSS_SELECTOR, "nav a, nav button"):
        on_screen(driver, e, f"{page}: the link {e.text}")
    out = driver.find_element(By.CSS_SELECTOR, "nav form button")
    check(out.text == "退出" and out.value_of_css_property("background-color")
          != driver.find_element(By.CSS_SELECTOR, "nav a:not(.on)").value_of_css_property("background-color"),
          f"{page}: 退出 is a button that looks unlike the links")


def check(ok, what):
    if not ok:
        raise AssertionError(what)
    print("ok:", what)


def fits_phone(driver, page):
    width = driver.execute_script("return document.documentElement.scrollWidth")
    inner = driver.execute_script("return window.innerWidth")
    check(width <= inner + 1, f"{page} fits the phone's width ({width} <= {inner})")


def shot(driver, shots, name):
    path = os.path.join(shots, f"portal-{name}.png")
    # The whole page, at the phone's width.
    height = driver.execute_script("return Math.max(document.documentElement.scrollHeight, %d)" % PHONE[1])
    phone(driver, min(height, 4000))
    driver.save_screenshot(path)
    # And on a desktop's screen.
    desktop(driver, DESKTOP[1])
    height = driver.execute_script("return Math.max(document.documentElement.scrollHeight, %d)" % DESKTOP[1])
    desktop(driver, min(height, 4000))
    driver.save_screenshot(os.path.join(shots, f"portal-{name}-{DESKTOP[0]}.png"))
    phone(driver, PHONE[1])


def main():
    url, number, password, name, today_total, period_from, period_to, period_total, shots = sys.argv[1:10]
    os.makedirs(shots, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="tessella-chromium-")
    downloads = tempfile.mkdtemp(prefix="tessella-downloads-")
    driver = browser(profile, downloads)
    wait = WebDriverWait(driver, 30)
    try:
        driver.get(url + "/today")
        wait.until(ec.url_contains("/login"))
        check("登录" in driver.title, "a private page sends a stranger to the login form")
        fits_phone(driver, "login")
        shot(driver, shots, "login")

        driver.find_element(By.ID, "number").send_keys(number)
        driver.find_element(By.ID, "password").send_keys(password)
        driver.find_element(By.CSS_SELECTOR, "button.go").click()
        wait.until(ec.url_contains("/today"))
        check(name in driver.find_element(By.TAG_NAME, "header").text, "the page names the merchant")
        shown = driver.find_element(By.ID, "total").text
        check(shown == today_total, f"today's total {shown} is {today_total}")
        fits_phone(driver, "today")
        nav_in_one_row(driver, "today")
        for row in driver.find_elements(By.CSS_SELECTOR, "tbody tr"):
            on_screen(driver, row.find_elements(By.TAG_NAME, "td")[-1], f"today: the 小计 of '{row.text[:20]}'")
        prices = [r.find_elements(By.TAG_NAME, "td")[3].text for r in driver.find_elements(By.CSS_SELECTOR, "tbody tr:not(.sum)")]
        check("3.335" in prices, f"today: the unit price shows as stored ({prices})")
        shot(driver, shots, "today")

        driver.find_element(By.LINK_TEXT, "销售查询").click()
        wait.until(ec.url_contains("/sales"))
        for field, value in (("from", period_from), ("to", period_to)):
            driver.execute_script("arguments[0].value = arguments[1]", driver.find_element(By.ID, field), value)
        driver.find_element(By.CSS_SELECTOR, "button.go").click()
        wait.until(ec.url_contains("from=" + period_from))
        shown = driver.find_element(By.ID, "total").text
        check(shown == period_total, f"the period's total {shown} is {period_total}")
        fits_phone(driver, "sales")
        shot(driver, shots, "sales")

        driver.find_element(By.LINK_TEXT, "我的商品").click()
        wait.until(ec.url_contains("/goods"))
        rows = driver.find_elements(By.CSS_SELECTOR, "tbody tr")
        check(len(rows) > 0, f"my goods lists {len(rows)} goods")
        low = driver.find_elements(By.CSS_SELECTOR, "tr.low")
        check(int(driver.find_element(By.ID, "low").text) == len(low), "the low goods are marked")
        fits_phone(driver, "goods")
        nav_in_one_row(driver, "goods")
        for th in driver.find_elements(By.TAG_NAME, "th"):
            on_screen(driver, th, f"goods: the column {th.text}")
        check(len(low) > 0, "goods: some goods are low")
        for mark in driver.find_elements(By.CSS_SELECTOR, ".mark"):
            check(mark.text == "需补货", "goods: the low mark reads 需补货")
            on_screen(driver, mark, "goods: the 需补货 mark")
        shot(driver, shots, "goods")

        driver.find_element(By.LINK_TEXT, "租约与结算").click()
        wait.until(ec.url_contains("/leases"))
        check(driver.find_element(By.ID, "unsettled").text != "", "the unsettled amount is shown")
        fits_phone(driver, "leases")
        heads = [th.text for th in driver.find_elements(By.TAG_NAME, "th")]
        check("起租日期" in heads, f"leases: the lease's start is shown ({heads})")
        for th in driver.find_elements(By.TAG_NAME, "th"):
            on_screen(driver, th, f"leases: the column {th.text}")
        shot(driver, shots, "leases")

        driver.find_element(By.LINK_TEXT, "对账单").click()
        wait.until(ec.url_contains("/statement"))
        for field, value in (("from", period_from), ("to", period_to)):
            driver.execute_script("arguments[0].value = arguments[1]", driver.find_element(By.ID, field), value)
        fits_phone(driver, "statement")
        shot(driver, shots, "statement")
        driver.find_element(By.CSS_SELECTOR, "button.go").click()
        pdf = None
        for _ in range(300):
            done = [f for f in glob.glob(os.path.join(downloads, "*.pdf"))]
            if done and not glob.glob(os.path.join(downloads, "*.crdownload")):
                pdf = done[0]
                break
            time.sleep(0.1)
        check(pdf is not None, "the statement downloads as a PDF")
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout
        check(name in text, "the statement names the merchant")
        check(period_total in text, f"the statement holds the period's total {period_total}")

        cookie = next(c for c in driver.get_cookies() if "tessella" in c["name"] and "login" not in c["name"])
        check(cookie["httpOnly"] and cookie["secure"] and cookie.get("sameSite") == "Strict",
              "the login cookie is HttpOnly, Secure and SameSite=Strict")
        driver.find_element(By.CSS_SELECTOR, "nav button").click()
        wait.until(ec.url_contains("/login"))
        driver.get(url + "/today")
        wait.until(ec.url_contains("/login"))
        check(True, "after 退出 the pages ask for a login again")
        # The old token is worthless on the server too.
        driver.add_cookie({"name": cookie["name"], "value": cookie["value"], "path": "/", "secure": True,
                           "httpOnly": True, "sameSite": "Strict"})
        driver.get(url + "/today")
        check("请重新登录" in driver.page_source, "the ended login's token opens nothing")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(downloads, ignore_errors=True)


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        sys.exit(f"FAILED: {e}")
