#!/usr/bin/perl
# Opens a page in Firefox, headless, through Firefox's own Marionette protocol (Debian's
# libfirefox-marionette-perl: Debian ships no geckodriver), waits until the script ENDED
# returns true or TIMEOUT seconds have passed, then prints what the script SHOWN returns,
# as JSON. Firefox's profile is a temporary one, in TMPDIR, removed on the way out. For
# tests/page/check.py, which says what the page must show.
#   marionette.pl FIREFOX URL TIMEOUT ENDED SHOWN
use strict;
use warnings;
use Firefox::Marionette();
use JSON::PP();
use Time::HiRes qw(sleep time);

@ARGV == 5 or die "usage: marionette.pl FIREFOX URL TIMEOUT ENDED SHOWN\n";
my ($binary, $url, $timeout, $ended, $shown) = @ARGV;
my $firefox = Firefox::Marionette->new(binary => $binary, visible => 0);
my $status = 0;
eval {
    $firefox->go($url);
    my $deadline = time + $timeout;
    until ($firefox->script($ended)) {
        if (time > $deadline) {
            my $says = $firefox->script(q{return document.getElementById('status').textContent;});
            die "the page did not say within $timeout s that its program ended; it says: [$says]\n";
        }
        sleep 0.1;
    }
    my $page = $firefox->script($shown);
    $page->{failed} = $page->{failed} ? JSON::PP::true : JSON::PP::false;
    print JSON::PP->new->canonical->encode($page), "\n";
    1;
} or do {
    print STDERR $@;
    $status = 1;
};
$firefox->quit();
exit $status;
